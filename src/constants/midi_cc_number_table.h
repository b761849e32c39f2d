#pragma once

#include <array>
#include <string_view>

namespace constants {

// One choice of the MIDI CC number menus: its label and the number sent to the device.
struct MidiCcNumber {
  std::string_view label;
  int value;
  friend constexpr bool operator==(const MidiCcNumber&, const MidiCcNumber&) = default;
};

// The control change numbers a mixer parameter can be given, in menu order:
// "Not Mapped" (0), then "CC#1" to "CC#31", "CC#33" to "CC#95" and "CC#102" to
// "CC#119". Never offered: 32 (bank select's low byte), 96 to 101 (data increment and
// decrement, (N)RPN selection) and 120 to 127 (channel mode messages).
struct MidiCcNumberTable {
  static const std::array<MidiCcNumber, 113> data;
};

}  // namespace constants
