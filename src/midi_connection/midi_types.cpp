#include "midi_connection/midi_types.h"

#include <ostream>

namespace midi_connection {

std::span<const Direction> Direction::values() {
  static constexpr std::array<Direction, 2> kValues{input, output};
  return kValues;
}

std::string Direction::toString() const { return "Direction." + std::string(name()); }

std::span<const MidiNotification> MidiNotification::values() {
  static constexpr std::array<MidiNotification, 3> kValues{unknown, msgObjectAdded, msgObjectRemoved};
  return kValues;
}

std::string MidiNotification::toString() const { return "MidiNotification." + std::string(name()); }

std::ostream& operator<<(std::ostream& out, Direction direction) { return out << direction.toString(); }

std::ostream& operator<<(std::ostream& out, MidiNotification notification) {
  return out << notification.toString();
}

std::ostream& operator<<(std::ostream& out, const MidiDevice& device) {
  return out << "MidiDevice(" << device.name << ", " << device.handleId << ")";
}

std::ostream& operator<<(std::ostream& out, const MidiMessage& message) {
  out << "MidiMessage(";
  for (std::size_t i = 0; i < message.msg.size(); ++i) out << (i > 0 ? " " : "") << message.msg[i];
  return out << ")";
}

std::ostream& operator<<(std::ostream& out, const MidiDeviceInfo& info) {
  return out << "MidiDeviceInfo(" << info.inputHandleId << ", " << info.outputHandleId << ")";
}

}  // namespace midi_connection
