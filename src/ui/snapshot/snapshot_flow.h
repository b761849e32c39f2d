#pragma once

#include <QPointer>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "ui/snapshot/snapshot_dialog.h"
#include "ui/snapshot/snapshot_state.h"

class QObject;
class QWidget;

namespace ui {

// Asks the user for a snapshot file: where to save one (`save`, proposing `proposed`),
// or which one to open. None when the user cancels.
using SnapshotFileChooser = std::function<std::optional<std::string>(QWidget& context, bool save,
                                                                     const std::string& proposed)>;

// The system's file dialogs, for the program; a ".json" is added to a saved name that
// has no extension.
SnapshotFileChooser systemFileChooser();

// The entry points of backup and restore on the main window: asks for the file, then
// lets SnapshotState do the rest and shows what it says, in message dialogs and the
// differences dialog on `context`'s dialog stack. `context` and the services outlive it.
// UI thread only.
class SnapshotFlow final : private SnapshotScreen {
 public:
  SnapshotFlow(QWidget& context, SnapshotServices services, SnapshotFileChooser chooseFile = systemFileChooser());
  ~SnapshotFlow() override;
  SnapshotFlow(const SnapshotFlow&) = delete;
  SnapshotFlow& operator=(const SnapshotFlow&) = delete;

  // Both do nothing while no device is initialized or a backup or restore is under way.
  void backup();
  void restore();

  const SnapshotState& state() const { return state_; }
  // The differences dialog while it is open, else null.
  SnapshotDialog* dialog() const { return dialog_.data(); }

 private:
  void showMessage(const std::string& title, const std::string& message) override;
  void showDifferences() override;
  void showProgress() override;
  void showFinished() override;
  void closeDifferences() override;

  QWidget& context_;
  SnapshotFileChooser chooseFile_;
  QPointer<SnapshotDialog> dialog_;
  std::unique_ptr<QObject> guard_;  // ends the dialog's connections when this goes
  SnapshotState state_;             // last: its work ends before the rest goes
};

}  // namespace ui
