#include "providers/device/parameter/midi/midi_message_service.h"

#include "core/log.h"
#include "core/log_failure.h"

namespace providers {

MidiMessageService::MidiMessageService(MidiDeviceService& device) : device_(device) {
  subscriptions_.add(device_.onMessage().listen(
      [this](const midi_connection::MidiMessage& block) {
        for (auto& message : receiver_.feed(block.msg)) onReceived_.add(std::move(message));
      },
      core::logFailure("Receiving MIDI messages")));
}

// Every change of the pair is delivered: the first one after the request's connection
// ended finds another number, or none. The current number is compared, not the value
// delivered, which may be older than the request.
core::Stream<core::Unit> MidiMessageService::connectionEnded(std::optional<std::uint64_t> sentOn,
                                                             const midi::Message& msg, bool showLog) const {
  return device_.connectedDevice()
      .filter([this, sentOn](const ConnectedDevice&) { return device_.connection() != sentOn; })
      .map([msg, showLog](const ConnectedDevice&) {
        if (showLog) core::log("Request ended with its connection: " + midi::listText(msg));
        return core::Unit{};
      });
}

}  // namespace providers
