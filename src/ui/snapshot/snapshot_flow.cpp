/*
 * Links the file choice, SnapshotState and the dialogs. backup() and restore() get a path and hand
 * it to the state, which calls back through the SnapshotScreen overrides to open, refresh or close
 * the single differences dialog. That dialog's clicks go back to the state. dialog_ turns null by
 * itself when the dialog is deleted, and later refreshes then do nothing.
 */
#include "ui/snapshot/snapshot_flow.h"

#include <QFileDialog>
#include <QObject>

#include <filesystem>
#include <utility>

#include "ui/shared/dialog/dialog_stack.h"
#include "ui/shared/dialog/message_dialog.h"

namespace ui {

SnapshotFileChooser systemFileChooser() {
  return [](QWidget& context, bool save, const std::string& proposed) -> std::optional<std::string> {
    const QString filter = "Mirel snapshots (*.json);;All files (*)";
    const QString chosen =
        save ? QFileDialog::getSaveFileName(&context, "Back Up Device Settings", QString::fromStdString(proposed), filter)
             : QFileDialog::getOpenFileName(&context, "Restore Device Settings", QString(), filter);
    if (chosen.isEmpty()) return std::nullopt;
    std::string path = chosen.toStdString();
    // Any extension the user typed is kept: "desk" becomes "desk.json", while "desk.v2" stays as
    // it is because ".v2" counts as an extension.
    if (save && std::filesystem::path(path).extension().empty()) path += ".json";
    return path;
  };
}

SnapshotFlow::SnapshotFlow(QWidget& context, SnapshotServices services, SnapshotFileChooser chooseFile)
    : context_(context),
      chooseFile_(std::move(chooseFile)),
      guard_(std::make_unique<QObject>()),
      state_(services, static_cast<SnapshotScreen&>(*this)) {}

SnapshotFlow::~SnapshotFlow() = default;

void SnapshotFlow::backup() {
  // Checked before the file dialog opens, so the user is not asked for a file that could not be
  // used.
  if (!state_.canStart()) return;
  if (const auto path = chooseFile_(context_, true, proposedFileName(state_.model()))) state_.backup(*path);
}

void SnapshotFlow::restore() {
  if (!state_.canStart()) return;
  if (const auto path = chooseFile_(context_, false, {})) state_.openForRestore(*path);
}

void SnapshotFlow::showMessage(const std::string& title, const std::string& message) {
  MessageDialogOptions options;
  options.message = message;
  QPointer<MessageDialog> dialog = MessageDialog::show(context_, title, std::move(options));
  if (dialog == nullptr) return;
  // The action is set after the dialog exists because its callback needs the pointer to the very
  // dialog it closes.
  dialog->setActions({DialogAction{[dialog] { DialogStack::closeOwn(dialog.data()); }, "OK"}});
}

void SnapshotFlow::showDifferences() {
  closeDifferences();
  dialog_ = DialogStack::open<SnapshotDialog>(
      context_, "the snapshot's differences", [this] { state_.apply(); }, [this] { state_.close(); });
  if (dialog_ == nullptr) {
    // Without a dialog no destroyed signal will ever arrive, so the state is told here that there
    // is no view.
    state_.viewClosed();
    return;
  }
  // The screen may close every dialog (the device restarts, …): the state must know.
  // Only the open dialog is connected: closeDifferences() disconnects the one it closes.
  QObject::connect(dialog_.data(), &QObject::destroyed, guard_.get(), [this] { state_.viewClosed(); });
  dialog_->showDifferences(state_.summary(), state_.rows());
}

void SnapshotFlow::showProgress() {
  if (dialog_ != nullptr) dialog_->showProgress(state_.progress().applied, state_.progress().total, state_.rowsNow());
}

void SnapshotFlow::showFinished() {
  if (dialog_ == nullptr) return;
  dialog_->showFinished(state_.resultTitle(), state_.resultText(), state_.progress().failure.has_value(),
                        state_.rowsNow());
}

void SnapshotFlow::closeDifferences() {
  if (dialog_ == nullptr) return;
  SnapshotDialog* closing = dialog_.data();
  // dialog_ is emptied before the close, so code that runs during it already sees no dialog, and a
  // nested call returns at once.
  dialog_.clear();
  QObject::disconnect(closing, &QObject::destroyed, guard_.get(), nullptr);
  DialogStack::closeOwn(closing);
}

}  // namespace ui
