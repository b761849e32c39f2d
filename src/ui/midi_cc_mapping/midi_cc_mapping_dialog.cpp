/*
 * Connects the mapping grid and the dialog's buttons to a MidiCCMappingDialogState, which holds
 * the logic. Picks and button presses go to the state; the grid's contents, the notice and a
 * failed default load come back from it as streams. OK and Cancel have the state act first and
 * then close the dialog.
 */
#include "ui/midi_cc_mapping/midi_cc_mapping_dialog.h"

#include <QHBoxLayout>
#include <QLabel>

#include "constants/app_images.h"
#include "constants/app_styles.h"
#include "ui/midi_cc_mapping/midi_cc_mapping_grid_list.h"
#include "ui/shared/app_image_button.h"
#include "ui/shared/dialog/dialog_stack.h"
#include "ui/shared/dialog/message_dialog.h"
#include "ui/shared/text_label.h"
#include "ui/shared/widget_subscription.h"

namespace ui {

using constants::AppImages;

// The base class is built first, with callbacks that use state_ before state_ exists. That works
// because they read it when the user acts, not while they are being handed over. grid_ is the
// widget created in the base initializer, fetched back through content(), so the cast must name
// that same type.
MidiCCMappingDialog::MidiCCMappingDialog(providers::MidiCCMappingService& mapping,
                                         providers::DeviceInitializationService& initialization,
                                         providers::EditHistoryService& history, QWidget* parent)
    : AppContentDialog(
          new MidiCCMappingGridList(initialization.isInitialized(),
                                    [this](int position, int number) { state_->pick(position, number); }),
          std::string(AppImages::midiParameterMappi),
          {contentDialogButton(AppImages::okButtonOff, [this] { accept(); }, DialogKey::accept),
           contentDialogButton(AppImages::cancelButtonOff, [this] { cancel(); }, DialogKey::reject)},
          dialogHeight,
          {contentDialogButton(AppImages::defaultMidiSettingsButtonOff, [this] { state_->setDefault(); })}, parent),
      state_(std::make_unique<MidiCCMappingDialogState>(mapping, initialization, history)),
      grid_(static_cast<MidiCCMappingGridList*>(content())) {
  // The order is that of the row: the left-hand default button, then OK, then Cancel. Adding or
  // moving a button shifts these indexes; value() gives null rather than failing when an index is
  // out of range.
  const auto buttons = buttonRow()->findChildren<AppImageButton*>(Qt::FindDirectChildrenOnly);
  default_ = buttons.value(0);
  ok_ = buttons.value(1);
  cancel_ = buttons.value(2);
  // What a pick took from another parameter, beside DEFAULT SETTINGS: that parameter
  // may be scrolled out of view.
  notice_ = textLabel(12, constants::AppColors::value, QFont::Normal, buttonRow());
  // The text brings its own line break, so wrapping stays off.
  notice_->setWordWrap(false);
  notice_->setAccessibleName("What the last pick changed");
  // Index 1 is the place right after the default button.
  if (auto* row = qobject_cast<QHBoxLayout*>(buttonRow()->layout())) row->insertWidget(1, notice_, 0, Qt::AlignBottom);
  listen(this, state_->notice(), "Listening to the MIDI CC mapping", [this](const std::string& text) {
    notice_->setText(QString::fromStdString(text));
  });
  // Filled directly, so the grid has its rows when the constructor returns, whenever the stream
  // delivers its first value.
  grid_->present(state_->view().value());
  listen(this, state_->view(), "Listening to the MIDI CC mapping", [this](const MidiCCMappingView& view) { grid_->present(view); });
  listen(this, state_->onDefaultFailed(), "Listening to the default MIDI CC mapping", [this](core::Unit) {
    MessageDialog::showError(*this, std::string(defaultFailedMessage), std::string(defaultFailedTitle));
  });
}

// The state goes first: nothing it follows reaches the widgets while they go.
MidiCCMappingDialog::~MidiCCMappingDialog() { state_.reset(); }

QPointer<MidiCCMappingDialog> MidiCCMappingDialog::show(QWidget& context, providers::MidiCCMappingService& mapping,
                                                        providers::DeviceInitializationService& initialization,
                                                        providers::EditHistoryService& history) {
  return DialogStack::open<MidiCCMappingDialog>(context, "the MIDI CC mapping dialog", mapping, initialization, history);
}

void MidiCCMappingDialog::accept() {
  // Must precede the close: the state belongs to this dialog and still has to send loaded defaults
  // and record the undo step.
  state_->accept();
  DialogStack::closeOwn(this);
}

void MidiCCMappingDialog::cancel() {
  // Also before the close, while the state is there to put the opening list back.
  state_->cancel();
  DialogStack::closeOwn(this);
}

}  // namespace ui
