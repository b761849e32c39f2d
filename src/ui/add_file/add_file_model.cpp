/*
 * Turns a run's progress into the title, text, bar and buttons of the dialog. Which buttons appear
 * depends on the step alone; a finished run replaces the step's title and text with those of its
 * outcome.
 */
#include "ui/add_file/add_file_model.h"

namespace ui {

using providers::AddFileStep;

AddFileView addFileView(const providers::AddFileProgress& progress, int pad, const std::string& sourceName) {
  AddFileView view;
  view.title = "Add a Sound to Pad " + std::to_string(pad + 1);
  view.text = providers::stepText(progress, pad, "\"" + sourceName + "\"");
  if (progress.step == AddFileStep::converting || progress.step == AddFileStep::copying) {
    // While the share is unknown the bar shows empty instead of disappearing.
    view.fraction = progress.fraction.value_or(0);
  }
  switch (progress.step) {
    case AddFileStep::askingToReplace:
      view.buttons = {AddFileButton::replace, AddFileButton::keep};
      break;
    case AddFileStep::finished: {
      view.buttons = {AddFileButton::ok};
      // A finished step without an outcome falls back to a default one, so the fields below can be
      // read without a check.
      const providers::AddFileOutcome outcome = progress.outcome.value_or(providers::AddFileOutcome{});
      view.failed = !outcome.added;
      if (outcome.added) {
        view.title = "Done!";
        view.text = outcome.message;
      } else {
        view.title = outcome.failure == providers::AddFileFailure::cancelled ? "Cancelled" : "Sound Not Added";
        view.text = outcome.message + (outcome.advice.empty() ? "" : "\n" + outcome.advice);
      }
      // Warnings go on lines of their own below the message, for an added sound as well as a
      // failed one.
      for (const auto& warning : outcome.warnings) view.text += "\n" + warning;
      break;
    }
    default:
      view.buttons = {AddFileButton::cancel};
      view.cancelEnabled = progress.canCancel;
      break;
  }
  return view;
}

std::string buttonText(AddFileButton button) {
  switch (button) {
    case AddFileButton::cancel: return "Cancel";
    case AddFileButton::replace: return "Replace";
    case AddFileButton::keep: return "Keep";
    case AddFileButton::ok: return "OK";
  }
  return "";
}

}  // namespace ui
