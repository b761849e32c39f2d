#pragma once

// The values of the MIDI plug-in's channels, as the application sees them.

#include <array>
#include <cstdint>
#include <iosfwd>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace midi_connection {

// The direction of a port. `code` is what the channel carries. values() lists input
// before output, the order in which callers go through both directions.
class Direction {
 public:
  static const Direction input;
  static const Direction output;

  static constexpr std::optional<Direction> from(std::int64_t code) {
    for (std::size_t i = 0; i < kNames.size(); ++i)
      if (static_cast<std::int64_t>(i) == code) return Direction(static_cast<std::uint8_t>(i));
    return std::nullopt;
  }
  static std::span<const Direction> values();

  constexpr int code() const { return index_; }
  constexpr std::string_view name() const { return kNames[index_]; }
  // "Direction.<name>"
  std::string toString() const;

  friend constexpr auto operator<=>(Direction, Direction) = default;

 private:
  static constexpr std::array<std::string_view, 2> kNames{"input", "output"};
  constexpr explicit Direction(std::uint8_t index) : index_(index) {}
  std::uint8_t index_;
};

inline constexpr Direction Direction::input{0};
inline constexpr Direction Direction::output{1};

// A change of the set of MIDI ports. `code` is the channel's event value.
class MidiNotification {
 public:
  static const MidiNotification unknown;
  static const MidiNotification msgObjectAdded;    // ports were added
  static const MidiNotification msgObjectRemoved;  // ports were removed

  // The first value whose code is `code`, or none.
  static constexpr std::optional<MidiNotification> from(std::int64_t code) {
    for (std::size_t i = 0; i < kNames.size(); ++i)
      if (static_cast<std::int64_t>(i) == code) return MidiNotification(static_cast<std::uint8_t>(i));
    return std::nullopt;
  }
  static std::span<const MidiNotification> values();

  constexpr int code() const { return index_; }
  constexpr std::string_view name() const { return kNames[index_]; }
  // "MidiNotification.<name>"
  std::string toString() const;

  friend constexpr auto operator<=>(MidiNotification, MidiNotification) = default;

 private:
  static constexpr std::array<std::string_view, 3> kNames{"unknown", "msgObjectAdded", "msgObjectRemoved"};
  constexpr explicit MidiNotification(std::uint8_t index) : index_(index) {}
  std::uint8_t index_;
};

inline constexpr MidiNotification MidiNotification::unknown{0};
inline constexpr MidiNotification MidiNotification::msgObjectAdded{1};
inline constexpr MidiNotification MidiNotification::msgObjectRemoved{2};

// One MIDI port as the plug-in lists it. `handleId` is unique per direction.
struct MidiDevice {
  std::string name;
  std::string handleId;
  friend bool operator==(const MidiDevice&, const MidiDevice&) = default;
};

// One block of received MIDI data, bytes 0-255 in arrival order: a whole SysEx
// message, a piece of one, or the three bytes of a short message.
struct MidiMessage {
  std::vector<int> msg;
  friend bool operator==(const MidiMessage&, const MidiMessage&) = default;
};

// The pair of ports of a connected device.
struct MidiDeviceInfo {
  std::string inputHandleId;
  std::string outputHandleId;
  friend bool operator==(const MidiDeviceInfo&, const MidiDeviceInfo&) = default;
};

std::ostream& operator<<(std::ostream& out, Direction direction);
std::ostream& operator<<(std::ostream& out, MidiNotification notification);
std::ostream& operator<<(std::ostream& out, const MidiDevice& device);
std::ostream& operator<<(std::ostream& out, const MidiMessage& message);
std::ostream& operator<<(std::ostream& out, const MidiDeviceInfo& info);

}  // namespace midi_connection
