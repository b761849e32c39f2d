/*
 * Connects the choice of a file, the run in state_ and its dialog. add() starts a run; state_ then
 * calls show() on a change, which opens the dialog if there is none and hands it the current view,
 * and close() once the user has confirmed the result. Presses travel back from the dialog to
 * state_.press().
 */
#include "ui/add_file/add_file_flow.h"

#include <QFileDialog>
#include <QObject>
#include <QTimer>

#include "ui/shared/dialog/dialog_stack.h"

namespace ui {

SoundFileChooser systemSoundFileChooser() {
  return [](QWidget& context, int pad) -> std::optional<std::string> {
    const QString chosen = QFileDialog::getOpenFileName(
        &context, QString("Add a Sound to Pad %1").arg(pad + 1), QString(),
        "Sounds (*.wav *.wave *.aif *.aiff *.aifc *.flac *.ogg *.oga *.opus *.mp3 *.caf *.w64);;All files (*)");
    if (chosen.isEmpty()) return std::nullopt;
    return chosen.toStdString();
  };
}

AddFileFlow::AddFileFlow(QWidget& context, AddFileServices services, SoundFileChooser chooseFile)
    : context_(context),
      chooseFile_(std::move(chooseFile)),
      guard_(std::make_unique<QObject>()),
      state_(services, [this] { show(); }, [this] { close(); }) {}

AddFileFlow::~AddFileFlow() { close(); }

void AddFileFlow::add(int pad, std::optional<std::string> file) {
  if (!state_.canStart()) return;
  if (!file) file = chooseFile_(context_, pad);
  if (!file) return;
  state_.start(pad, *file);
}

void AddFileFlow::show() {
  if (dialog_ == nullptr) {
    dialog_ = DialogStack::open<AddFileDialog>(context_, "the sound's progress", [this](AddFileButton button) {
      state_.press(button);
    });
    if (dialog_ == nullptr) return;
    // Closed from outside (the screen closes every dialog while the device is
    // initialized again): a run still going comes back on a later turn.
    QObject::connect(dialog_.data(), &QObject::destroyed, guard_.get(), [this] {
      // Waits for a later turn of the event loop because the dialog is still being destroyed here;
      // guard_ as the context drops the call if this flow goes first.
      QTimer::singleShot(0, guard_.get(), [this] { state_.viewClosed(); });
    });
  }
  dialog_->present(state_.view());
}

void AddFileFlow::close() {
  if (dialog_ == nullptr) return;
  AddFileDialog* closing = dialog_.data();
  dialog_.clear();
  // Cut before closing, so that the flow's own close does not reach state_ as one from outside.
  QObject::disconnect(closing, &QObject::destroyed, guard_.get(), nullptr);
  DialogStack::closeOwn(closing);
}

}  // namespace ui
