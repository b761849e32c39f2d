#pragma once

#include "core/stream.h"
#include "core/subjects.h"
#include "core/subscription.h"
#include "providers/device/device_initialization_service.h"
#include "providers/device/parameter/aux_pre_post_service.h"
#include "providers/history/edit_history_service.h"
#include "ui/aux_send_point/aux_send_point_model.h"

namespace ui {

// The aux send point dialog without Qt: the rows it shows, kept up to date with the
// device's send point table and model (a change made on the device shows at once), and
// the user's choices, each sent to the device at once. There is nothing to apply or
// cancel. Opened, it shows the table and model as they are then. Each choice is one step
// of the edit history.
//
// The services outlive it. Loop thread only.
class AuxSendPointDialogState {
 public:
  AuxSendPointDialogState(providers::AuxPrePostService& sendPoints,
                          providers::DeviceInitializationService& initialization,
                          providers::EditHistoryService& history);
  AuxSendPointDialogState(const AuxSendPointDialogState&) = delete;
  AuxSendPointDialogState& operator=(const AuxSendPointDialogState&) = delete;

  // The current rows first, then every change.
  core::ValueStream<AuxSendPointView> view() const { return view_.stream(); }

  // The user chose `state` in the row of `channel` on aux bus `bus`; sent also when it
  // is the state shown.
  void choose(int channel, int bus, providers::AuxPrePostState state);

 private:
  providers::AuxPrePostService& sendPoints_;
  providers::EditHistoryService& history_;
  core::ValueHolder<AuxSendPointView> view_;
  core::SubscriptionBag subscriptions_;  // last: cancelled first
};

}  // namespace ui
