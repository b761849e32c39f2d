/*
 * Hands each call unchanged to the platform given at construction and returns what it returns, so
 * when a request is sent and how it fails is wholly the platform's doing. Nothing is checked,
 * cached or listened to here.
 */
#include "midi_connection/midi_connection.h"

namespace midi_connection {

core::Stream<std::vector<MidiDevice>> MidiConnection::getMidiDevices(Direction direction) const {
  return platform_->getMidiDevices(direction);
}

core::Stream<bool> MidiConnection::connect(const std::string& handleId, Direction direction) const {
  return platform_->connect(handleId, direction);
}

core::Stream<bool> MidiConnection::disconnect(const std::string& handleId, Direction direction) const {
  return platform_->disconnect(handleId, direction);
}

core::Stream<bool> MidiConnection::sendMessage(const std::string& handleId, const std::vector<int>& msg) const {
  return platform_->sendMessage(handleId, msg);
}

core::Stream<std::vector<std::string>> MidiConnection::getMidiSystems() const { return platform_->getMidiSystems(); }

// A reference to the platform's own stream, valid only while the platform lives; copies of the
// facade share it.
const core::Stream<MidiNotification>& MidiConnection::getNotificationEventStream() const {
  return platform_->getNotificationEventStream();
}

const core::Stream<MidiMessage>& MidiConnection::getMessageEventStream() const {
  return platform_->getMessageEventStream();
}

}  // namespace midi_connection
