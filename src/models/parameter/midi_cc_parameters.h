#pragma once

#include <optional>
#include <string>
#include <vector>

#include "models/midi/identity.h"

namespace parameter {

// The mixer parameters that the MIDI CC number list maps, by position: which parameter
// each entry of the device's list controls.

// One mappable parameter: its channel ("CH 1", or empty for a global one) and its name,
// given only in the first slot of a group ("EQ HI LEVEL"); the other slots of the group
// are the same parameter on the next channels.
struct MidiCCParameter {
  std::string ch;
  std::string paramName;
  friend bool operator==(const MidiCCParameter&, const MidiCCParameter&) = default;
};

// The model's parameters as groups of one slot per channel; an empty slot has no
// parameter. The CC number list position of slot s in group g is g × channels + s: 11
// groups of 6 on a Mirel (66 positions), 12 groups of 8 on a MirelMax (94 positions, the
// last two slots empty).
using MidiCCParameterGroup = std::vector<std::optional<MidiCCParameter>>;
const std::vector<MidiCCParameterGroup>& midiCCParameterTable(midi::DeviceType type);

// The parameter at list position `position` as the user reads it: its group's name and
// its channel ("LEVEL CH 1", "MONO x2 CH 3", "USB 1/2"); empty for an empty slot or a
// position the model lacks.
std::string midiCCParameterText(midi::DeviceType type, int position);

// A CC number as the mapping shows it: "Not Mapped" for 0, else "CC#<n>".
std::string midiCCNumberText(int number);

}  // namespace parameter
