#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "models/midi/identity.h"
#include "models/parameter/midi_cc_parameters.h"
#include "ui/shared/app_dropdown_model.h"

namespace ui {

// What the MIDI CC mapping dialog shows, derived without Qt.

// The mixer parameter at each list position (models/parameter/midi_cc_parameters.h).
using parameter::midiCCParameterTable;
using parameter::midiCCParameterText;
using parameter::MidiCCParameter;
using parameter::MidiCCParameterGroup;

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
