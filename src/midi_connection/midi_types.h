#pragma once

// The values of the MIDI plug-in's channels, as the application sees them.

#include <array>
#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

#include "code_table/code_table.h"
#include "midi_connection/channel_names.h"

namespace midi_connection {

// The direction of a port. `code` is what the channel carries. values() lists input
// before output, the order in which callers go through both directions.
class Direction : public code_table::Enumeration<Direction> {
 public:
  static constexpr std::string_view kTypeName = "Direction";
  static constexpr std::array<code_table::Row, 2> kRows{{
      {"input", kInputDirection},
      {"output", kOutputDirection},
  }};

  static const Direction input;
  static const Direction output;
};

inline constexpr Direction Direction::input = named("input");
inline constexpr Direction Direction::output = named("output");

// A change of the set of MIDI ports. `code` is the channel's event value.
class MidiNotification : public code_table::Enumeration<MidiNotification> {
 public:
  static constexpr std::string_view kTypeName = "MidiNotification";
  static constexpr std::array<code_table::Row, 3> kRows{{
      {"unknown", 0},
      {"msgObjectAdded", kPortsAdded},
      {"msgObjectRemoved", kPortsRemoved},
  }};

  static const MidiNotification unknown;
  static const MidiNotification msgObjectAdded;    // ports were added
  static const MidiNotification msgObjectRemoved;  // ports were removed
};

inline constexpr MidiNotification MidiNotification::unknown = named("unknown");
inline constexpr MidiNotification MidiNotification::msgObjectAdded = named("msgObjectAdded");
inline constexpr MidiNotification MidiNotification::msgObjectRemoved = named("msgObjectRemoved");

// One MIDI port as the plug-in lists it. `handleId` is unique per direction.
struct MidiDevice {
  std::string name;
  std::string handleId;
  friend bool operator==(const MidiDevice&, const MidiDevice&) = default;
};

// One block of received MIDI data, bytes 0-255 in arrival order: a whole SysEx
// message, a piece of one, or the three bytes of a short message. `handleId` is the
// input port it came from, so that the ports of a device whose names do not say which
// is its editor port can be told apart by who answers.
struct MidiMessage {
  std::vector<int> msg;
  std::string handleId;
  friend bool operator==(const MidiMessage&, const MidiMessage&) = default;
};

// The pair of ports of a connected device.
struct MidiDeviceInfo {
  std::string inputHandleId;
  std::string outputHandleId;
  friend bool operator==(const MidiDeviceInfo&, const MidiDeviceInfo&) = default;
};

std::ostream& operator<<(std::ostream& out, const MidiDevice& device);
std::ostream& operator<<(std::ostream& out, const MidiMessage& message);
std::ostream& operator<<(std::ostream& out, const MidiDeviceInfo& info);

}  // namespace midi_connection
