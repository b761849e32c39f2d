/*
 * Holds one run, turns its progress into view_ and then tells the owner through onChange_. start()
 * begins the run and listens to it, and press() passes the user's answers on. run_ stays set until
 * the result is confirmed or its view is closed, which keeps canStart() false in between.
 */
#include "ui/add_file/add_file_state.h"

#include <filesystem>

namespace ui {

AddFileServices AddFileServices::of(core::ServiceContainer& services) {
  return AddFileServices{services.get<providers::AddFileService>()};
}

AddFileState::AddFileState(AddFileServices services, std::function<void()> onChange, std::function<void()> onClose)
    : services_(services), onChange_(std::move(onChange)), onClose_(std::move(onClose)) {}

bool AddFileState::canStart() const { return run_ == nullptr && !services_.addFile.isBusy().value(); }

void AddFileState::start(int pad, const std::string& path) {
  if (!canStart()) return;
  finished_ = false;
  run_ = services_.addFile.start({pad, path, false});
  // Shows the step the run is already at; run_ must be set by now, as take() does nothing without
  // it.
  take(run_->progress().value());
  watching_ = run_->progress().listen([this](const providers::AddFileProgress& progress) { take(progress); });
}

void AddFileState::take(const providers::AddFileProgress& progress) {
  if (!run_) return;
  view_ = addFileView(progress, run_->request().pad, std::filesystem::path(run_->request().file).filename().string());
  finished_ = progress.step == providers::AddFileStep::finished;
  if (onChange_) onChange_();
}

void AddFileState::press(AddFileButton button) {
  if (!run_) return;
  switch (button) {
    case AddFileButton::cancel: run_->cancel(); return;
    case AddFileButton::replace: run_->answerReplace(true); return;
    case AddFileButton::keep: run_->answerReplace(false); return;
    case AddFileButton::ok:
      if (!finished_) return;
      // The run is let go before onClose_ is called, so canStart() no longer counts it by then.
      watching_.cancel();
      run_.reset();
      if (onClose_) onClose_();
      return;
  }
}

void AddFileState::viewClosed() {
  if (!run_) return;
  if (finished_) {
    // Its result was shown; the screen took the dialog away.
    watching_.cancel();
    run_.reset();
    return;
  }
  if (onChange_) onChange_();
}

}  // namespace ui
