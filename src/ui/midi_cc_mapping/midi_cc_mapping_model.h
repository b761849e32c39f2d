#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "models/midi/identity.h"
#include "ui/shared/app_dropdown_model.h"

namespace ui {

// What the MIDI CC mapping dialog shows, derived without Qt.

// One mappable parameter of the device's mixer: its channel ("CH 1", or empty for a
// global one) and its name, given only in the first slot of a group ("EQ HI LEVEL"); the
// other slots of the group are the same parameter on the next channels.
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

// The choices of every slot's drop-down: "Not Mapped" (0) and the offered CC numbers.
const std::vector<AppDropdownMenuItem<int>>& midiCCNumberChoices();

// One slot as it is shown: its parameter and the number the list gives its position (0
// where the list has no entry, before the first dump).
struct MidiCCSelect {
  int position = 0;
  std::string paramName;
  std::string ch;
  int number = 0;
  friend bool operator==(const MidiCCSelect&, const MidiCCSelect&) = default;
};

// One group in the grid: its slots and its shade. The grid has
// two columns filled row by row, and the rows alternate: groups 0 and 1 light, 2 and 3
// dark, and so on.
struct MidiCCGridItem {
  std::vector<std::optional<MidiCCSelect>> selects;  // one per slot, none for an empty one
  bool isDark = false;
  friend bool operator==(const MidiCCGridItem&, const MidiCCGridItem&) = default;
};

struct MidiCCMappingView {
  midi::DeviceType type = midi::DeviceType::mirel;
  std::vector<MidiCCGridItem> items;
  friend bool operator==(const MidiCCMappingView&, const MidiCCMappingView&) = default;
};

MidiCCMappingView midiCCMappingView(const std::vector<int>& numbers, midi::DeviceType type);

// The parameter at list position `position` as the user reads it: its group's name and
// its channel ("LEVEL CH 1", "MONO x2 CH 3", "USB 1/2"); empty for an empty slot or a
// position the model lacks.
std::string midiCCParameterText(midi::DeviceType type, int position);

// What the dialog says after the user picks `number` for `position` in `numbers`: which
// parameter the number was taken from ("CC#7 now controls PAN CH 2;\nLEVEL CH 1 is no
// longer mapped."), the other parameter may be scrolled out of view. Empty when no other
// position had the number (and for "Not Mapped", which takes nothing).
std::string midiCCTakenText(const std::vector<int>& numbers, midi::DeviceType type, int position, int number);

// What the dialog tells when the device did not answer the Default button with its
// default list: the list shown is unchanged.
inline constexpr std::string_view defaultFailedTitle = "Default Not Loaded";
inline constexpr std::string_view defaultFailedMessage =
    "The device did not send its default mapping.\nThe mapping shown is unchanged.";

}  // namespace ui
