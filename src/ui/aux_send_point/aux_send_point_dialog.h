#pragma once

#include <QPointer>
#include <memory>

#include "providers/device/device_initialization_service.h"
#include "providers/device/parameter/aux_pre_post_service.h"
#include "ui/aux_send_point/aux_send_point_state.h"
#include "ui/shared/dialog/app_content_dialog.h"

namespace ui {

class AppImageButton;
class AuxSendPointGridList;

// Lets the user choose, for each channel and each of the two aux send buses, whether the
// send is taken before or after the fader; each choice goes to the device at once. The
// editing dialog frame titled "AUX SEND POINT", 452 high on a MirelMax and 376 on a
// Mirel, with the grid and an OK button that closes it. What it shows follows the device
// while it is open. The services outlive it. UI thread only.
class AuxSendPointDialog : public AppContentDialog {
 public:
  AuxSendPointDialog(providers::AuxPrePostService& sendPoints, providers::DeviceInitializationService& initialization,
                     providers::EditHistoryService& history, QWidget* parent = nullptr);
  ~AuxSendPointDialog() override;

  // Opens the dialog on the dialog stack of `context`'s window and returns at once with
  // it (null when that window has no dialog stack, which is logged).
  static QPointer<AuxSendPointDialog> show(QWidget& context, providers::AuxPrePostService& sendPoints,
                                           providers::DeviceInitializationService& initialization,
                                           providers::EditHistoryService& history);

  AuxSendPointGridList* grid() const { return grid_; }
  AppImageButton* okButton() const { return ok_; }

 private:
  void present(const AuxSendPointView& view);

  std::unique_ptr<AuxSendPointDialogState> state_;
  AuxSendPointGridList* grid_;
  AppImageButton* ok_;
};

}  // namespace ui
