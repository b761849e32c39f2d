#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/scheduler.h"
#include "core/service_container.h"
#include "core/subscription.h"
#include "providers/device/device_initialization_service.h"
#include "providers/snapshot/snapshot_service.h"
#include "ui/snapshot/snapshot_model.h"

namespace ui {

struct SnapshotServices {
  providers::SnapshotService& snapshots;
  providers::DeviceInitializationService& initialization;

  static SnapshotServices of(core::ServiceContainer& services);
};

// Where a backup or restore stands.
enum class SnapshotStep {
  idle,       // nothing under way: the entry points start one
  saving,     // reading the device's state for a backup
  comparing,  // reading the device's state to compare it with a snapshot
  reviewing,  // the differences are shown; Apply or Cancel
  applying,   // the restore runs
  finished,   // the restore's result is shown; Close
};

// What the screen must show. Each call replaces what the call before it showed.
class SnapshotScreen {
 public:
  virtual ~SnapshotScreen() = default;
  // A message box with OK: a backup's result, or why a restore cannot start.
  virtual void showMessage(const std::string& title, const std::string& message) = 0;
  // The differences view of SnapshotState::rows() and summary(), with Apply and Cancel.
  virtual void showDifferences() = 0;
  // The running restore: SnapshotState::progress(), no buttons.
  virtual void showProgress() = 0;
  // The restore's result (SnapshotState::resultTitle()/resultText()) in the same view,
  // with Close.
  virtual void showFinished() = 0;
  // The view is gone (Cancel, Close).
  virtual void closeDifferences() = 0;
};

// Backup and restore as the user goes through them, without Qt: a backup saves the
// device's state to a file and says where; a restore reads a file, compares it with the
// device and shows the differences, and only on Apply sends them, showing the progress
// and then what was applied. One at a time: the entry points do nothing while one is
// under way. Every failure ends in a message for the user.
//
// `services` and `screen` outlive the object. Loop thread only.
class SnapshotState {
 public:
  SnapshotState(SnapshotServices services, SnapshotScreen& screen);
  SnapshotState(const SnapshotState&) = delete;
  SnapshotState& operator=(const SnapshotState&) = delete;

  SnapshotStep step() const { return step_; }
  // Whether the entry points can start something: a device is initialized and nothing
  // is under way.
  bool canStart() const;
  // The model a backup would save (for the proposed file name).
  midi::DeviceType model() const { return services_.initialization.deviceType().value(); }

  // Saves the device's state to `path`.
  void backup(const std::string& path);
  // Reads the snapshot at `path` and compares it with the device.
  void openForRestore(const std::string& path);
  // In the reviewing step: sends the differences.
  void apply();
  // In the reviewing step (Cancel) or the finished one (Close): closes the view.
  void close();
  // The view went away without close() (the screen closed every dialog): a restore under
  // way goes on and its result comes as a message; otherwise nothing is under way any more.
  void viewClosed();

  // How long a result waits for a device whose USB audio interface restarts.
  static constexpr core::Duration kReconnectLimit{30'000};

  const std::vector<DifferenceRow>& rows() const { return rows_; }
  // The rows as the restore has left them so far (rowsDuringRestore()).
  std::vector<DifferenceRow> rowsNow() const { return rowsDuringRestore(rows_, plan_.steps.size(), progress_); }
  const std::string& summary() const { return summary_; }
  const providers::RestoreProgress& progress() const { return progress_; }
  std::string resultTitle() const { return restoreResultTitle(progress_); }
  std::string resultText() const { return restoreResultText(plan_, progress_); }

 private:
  void fail(const std::string& title, const std::string& message);
  void finish();
  void showResultMessage();

  SnapshotServices services_;
  SnapshotScreen& screen_;
  SnapshotStep step_ = SnapshotStep::idle;
  providers::Snapshot stored_;
  providers::RestorePlan plan_;
  std::vector<DifferenceRow> rows_;
  std::string summary_;
  providers::RestoreProgress progress_;
  bool viewGone_ = false;
  core::Subscription work_;  // last: cancelled before the rest goes
};

}  // namespace ui
