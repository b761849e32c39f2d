#include "midi_connection/midi_connection.h"

namespace midi_connection {

core::Stream<std::vector<MidiDevice>> MidiConnection::getMidiDevices(Direction direction) const {
  return MidiConnectionPlatform::instance().getMidiDevices(direction);
}

core::Stream<bool> MidiConnection::connect(const std::string& handleId, Direction direction) const {
  return MidiConnectionPlatform::instance().connect(handleId, direction);
}

core::Stream<bool> MidiConnection::disconnect(const std::string& handleId, Direction direction) const {
  return MidiConnectionPlatform::instance().disconnect(handleId, direction);
}

core::Stream<bool> MidiConnection::sendMessage(const std::string& handleId, const std::vector<int>& msg) const {
  return MidiConnectionPlatform::instance().sendMessage(handleId, msg);
}

const core::Stream<MidiNotification>& MidiConnection::getNotificationEventStream() const {
  return MidiConnectionPlatform::instance().getNotificationEventStream();
}

const core::Stream<MidiMessage>& MidiConnection::getMessageEventStream() const {
  return MidiConnectionPlatform::instance().getMessageEventStream();
}

}  // namespace midi_connection
