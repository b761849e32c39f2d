/*
 * Connects the grid to the state object. A choice in the grid goes to the state's choose(), and
 * each view the state publishes comes back through present(), which sets the dialog's height and
 * the grid's rows. The base class receives the grid and the OK button first; the members then
 * fetch both back from it.
 */
#include "ui/aux_send_point/aux_send_point_dialog.h"

#include "constants/app_images.h"
#include "ui/aux_send_point/aux_send_point_grid_list.h"
#include "ui/shared/app_image_button.h"
#include "ui/shared/dialog/dialog_stack.h"
#include "ui/shared/widget_subscription.h"

namespace ui {

using constants::AppImages;

AuxSendPointDialog::AuxSendPointDialog(providers::AuxPrePostService& sendPoints,
                                       providers::DeviceInitializationService& initialization,
                                       providers::EditHistoryService& history, QWidget* parent)
    : AppContentDialog(new AuxSendPointGridList(initialization.isInitialized(),
                                                [this](int channel, int bus, providers::AuxPrePostState state) {
                                                  // The lambda is created before state_ is, so it must
                                                  // read state_ only when called. The grid has no
                                                  // drop-downs to call it until the first present().
                                                  state_->choose(channel, bus, state);
                                                }),
                       std::string(AppImages::auxSendPointEditLabel),
                       {contentDialogButton(AppImages::okButtonOff, [this] { DialogStack::closeOwn(this); }, DialogKey::accept)},
                       auxSendPointDialogHeight(initialization.deviceType().value()), {}, parent),
      state_(std::make_unique<AuxSendPointDialogState>(sendPoints, initialization, history)),
      grid_(static_cast<AuxSendPointGridList*>(content())),
      ok_(buttonRow()->findChild<AppImageButton*>()) {
  // Fills the grid from the current value before listening, so the rows and height are in place
  // when the constructor returns.
  present(state_->view().value());
  listen(this, state_->view(), "Listening to the aux send points", [this](const AuxSendPointView& view) { present(view); });
}

// The state goes first: nothing it follows reaches the widgets while they go.
AuxSendPointDialog::~AuxSendPointDialog() { state_.reset(); }

QPointer<AuxSendPointDialog> AuxSendPointDialog::show(QWidget& context, providers::AuxPrePostService& sendPoints,
                                                      providers::DeviceInitializationService& initialization,
                                                      providers::EditHistoryService& history) {
  return DialogStack::open<AuxSendPointDialog>(context, "the aux send point dialog", sendPoints, initialization,
                                               history);
}

void AuxSendPointDialog::present(const AuxSendPointView& view) {
  // Set with every view, because a change of device type while the dialog is open changes the
  // height too.
  setFixedHeight(view.height);
  grid_->present(view);
}

}  // namespace ui
