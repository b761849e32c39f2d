#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/service_container.h"
#include "core/subscription.h"
#include "providers/add_file/add_file_service.h"
#include "ui/add_file/add_file_model.h"

namespace ui {

struct AddFileServices {
  providers::AddFileService& addFile;

  static AddFileServices of(core::ServiceContainer& services);
};

// Adding a sound to a pad as the user sees it, without Qt: one run of AddFileService at
// a time, shown in one progress dialog from the first step to the result, whose buttons
// cancel (while nothing on the card has changed), answer whether to replace a file of
// that name, and close it at the end. The screen may close the dialog from outside (the
// main screen closes every dialog while the device is initialized again after file
// transfer mode): a run still going is shown again at once.
//
// `services` and `onChange` outlive the object. Loop thread only.
class AddFileState {
 public:
  // `onChange` runs after every change of what the dialog shows (a step, a share, the
  // end) and when a closed view must come back; `onClose` when the dialog should go.
  AddFileState(AddFileServices services, std::function<void()> onChange, std::function<void()> onClose);
  AddFileState(const AddFileState&) = delete;
  AddFileState& operator=(const AddFileState&) = delete;

  // Whether start() would start a run: none is under way here or in the service.
  bool canStart() const;
  // Adds the file at `path` to pad `pad` (0 to 3).
  void start(int pad, const std::string& path);
  bool running() const { return run_ != nullptr; }
  const AddFileView& view() const { return view_; }
  // A button of the dialog was pressed.
  void press(AddFileButton button);
  // The dialog went without press(ok): a run still going is shown again.
  void viewClosed();

 private:
  void take(const providers::AddFileProgress& progress);

  AddFileServices services_;
  std::function<void()> onChange_;
  std::function<void()> onClose_;
  std::shared_ptr<providers::AddFileRun> run_;
  AddFileView view_;
  bool finished_ = false;
  core::Subscription watching_;  // last: cancelled before the rest goes
};

}  // namespace ui
