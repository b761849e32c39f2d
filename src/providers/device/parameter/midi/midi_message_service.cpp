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

}  // namespace providers
