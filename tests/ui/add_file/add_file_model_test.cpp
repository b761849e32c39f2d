/*
 * Checks, without widgets, what the progress dialog is to show at each step of adding a sound:
 * title, text, bar, buttons and two flags. A progress report goes through addFileView together
 * with the pad and the source file's name, and the view that comes back is compared whole with the
 * row's. Reports of a run under way come from at(), and those of a finished run from ended(),
 * which builds on at().
 */
#include "ui/add_file/add_file_model.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ui {
namespace {

using providers::AddFileStep;
using B = AddFileButton;

// The name on the card ends in .wav while the test passes addFileView a .flac source, so a text
// that used the wrong one of the two names would fail its row.
providers::AddFileProgress at(AddFileStep step, std::optional<double> fraction = std::nullopt, bool canCancel = true) {
  providers::AddFileProgress progress;
  progress.step = step;
  progress.fraction = fraction;
  progress.canCancel = canCancel;
  progress.cardName = "Kick Drum.wav";
  return progress;
}

// Success carries a warning and no advice, failure the advice and no warning. The expected texts
// show either one joined to the message on a line of its own.
providers::AddFileProgress ended(bool added) {
  providers::AddFileProgress progress = at(AddFileStep::finished, std::nullopt, false);
  providers::AddFileOutcome outcome;
  outcome.added = added;
  outcome.failure = added ? providers::AddFileFailure::none : providers::AddFileFailure::cardNotFound;
  outcome.message = added ? "Pad 2 plays \"Kick Drum.wav\"." : "The Mirel's SD card did not appear on this computer.";
  outcome.advice = added ? "" : "See the README.";
  if (added) outcome.warnings = {"The SD card could not be unmounted."};
  progress.outcome = outcome;
  return progress;
}

struct ViewCase {
  const char* name;
  providers::AddFileProgress progress;
  AddFileView view;
};

class ShowsTheRun : public ::testing::TestWithParam<ViewCase> {};

// The pad is counted from 0 here and from 1 in the texts: 1 gives "Pad 2" and PAD2.
TEST_P(ShowsTheRun, AsTheDialogDoes) { EXPECT_EQ(addFileView(GetParam().progress, 1, "Kick Drum.flac"), GetParam().view); }

const std::string kTitle = "Add a Sound to Pad 2";

// The fifth value of a view follows canCancel where there is a cancel button: copying keeps the
// button but has false. The question has false too, although its report allows cancelling, since
// it offers replace and keep instead. The sixth is true just for the failed run.
INSTANTIATE_TEST_SUITE_P(
    Steps, ShowsTheRun,
    ::testing::Values(
        ViewCase{"Converting", at(AddFileStep::converting, 0.25),
                 {kTitle, "Converting \"Kick Drum.flac\" to a 48 kHz WAV file…", 0.25, {B::cancel}, true, false}},
        ViewCase{"WaitingForTheCard", at(AddFileStep::waitingForCard),
                 {kTitle, "Waiting for the Mirel's SD card on this computer…", std::nullopt, {B::cancel}, true, false}},
        ViewCase{"CopyingCannotBeCancelled", at(AddFileStep::copying, 0.5, false),
                 {kTitle, "Copying \"Kick Drum.wav\" to SOUND_PAD/PAD2…", 0.5, {B::cancel}, false, false}},
        ViewCase{"AskingToReplace", at(AddFileStep::askingToReplace),
                 {kTitle, "SOUND_PAD/PAD2 already holds \"Kick Drum.wav\". Replace it?", std::nullopt,
                  {B::replace, B::keep}, false, false}},
        ViewCase{"Added", ended(true),
                 {"Done!", "Pad 2 plays \"Kick Drum.wav\".\nThe SD card could not be unmounted.", std::nullopt, {B::ok},
                  false, false}},
        ViewCase{"NotAdded", ended(false),
                 {"Sound Not Added", "The Mirel's SD card did not appear on this computer.\nSee the README.",
                  std::nullopt, {B::ok}, false, true}}),
    [](const auto& row) { return std::string(row.param.name); });

}  // namespace
}  // namespace ui
