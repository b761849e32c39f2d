/*
 * Writes the plug-in's value types as one-line text, fit for logs or test output.
 */
#include "midi_connection/midi_types.h"

#include <ostream>

namespace midi_connection {

std::ostream& operator<<(std::ostream& out, const MidiDevice& device) {
  return out << "MidiDevice(" << device.name << ", " << device.handleId << ")";
}

std::ostream& operator<<(std::ostream& out, const MidiMessage& message) {
  out << "MidiMessage(";
  // The values are ints, so they print as numbers: 144 and 60 from port a give "MidiMessage(144 60
  // from a)".
  for (std::size_t i = 0; i < message.msg.size(); ++i) out << (i > 0 ? " " : "") << message.msg[i];
  return out << " from " << message.handleId << ")";
}

std::ostream& operator<<(std::ostream& out, const MidiDeviceInfo& info) {
  return out << "MidiDeviceInfo(" << info.inputHandleId << ", " << info.outputHandleId << ")";
}

}  // namespace midi_connection
