/*
 * Merges the send point table and the device type into one view and passes choices to the edit
 * history. A choice does not touch view_; the view changes only when one of the two streams brings
 * a new value.
 */
#include "ui/aux_send_point/aux_send_point_state.h"

#include "core/log.h"

namespace ui {

AuxSendPointDialogState::AuxSendPointDialogState(providers::AuxPrePostService& sendPoints,
                                                 providers::DeviceInitializationService& initialization,
                                                 providers::EditHistoryService& history)
    : sendPoints_(sendPoints),
      history_(history),
      view_(auxSendPointView(sendPoints.data().value(), initialization.deviceType().value())) {
  const auto onError = [](const core::Error& e) { core::log("Following the aux send points failed: " + e.message); };
  subscriptions_.add(core::combineLatest<providers::AuxPrePostTable, midi::DeviceType>(
                         sendPoints_.data(), initialization.deviceType(), auxSendPointView)
                         .listen([this](const AuxSendPointView& view) { view_.add(view); }, onError));
}

// The history takes the bus before the channel, the reverse of this method; both are int, so the
// compiler would not notice a swap.
void AuxSendPointDialogState::choose(int channel, int bus, providers::AuxPrePostState state) {
  // Handed over at once; the service logs a message that could not be sent.
  history_.updateAuxSendPoint(bus, channel, state);
}

}  // namespace ui
