/*
 * Turns the flat list of CC numbers, indexed by position, into the grid the dialog draws, and
 * words the notice about a number that changed hands. Both rest on the same position numbering as
 * the parameter table.
 */
#include "ui/midi_cc_mapping/midi_cc_mapping_model.h"

#include <cstddef>

#include "constants/midi_cc_number_table.h"

namespace ui {

const std::vector<AppDropdownMenuItem<int>>& midiCCNumberChoices() {
  // Built on the first call and shared afterwards, so the returned reference stays valid.
  static const std::vector<AppDropdownMenuItem<int>> choices = [] {
    std::vector<AppDropdownMenuItem<int>> items;
    for (const auto& number : constants::MidiCcNumberTable::data)
      items.push_back({std::string(number.label), number.value});
    return items;
  }();
  return choices;
}

MidiCCMappingView midiCCMappingView(const std::vector<int>& numbers, midi::DeviceType type) {
  MidiCCMappingView view;
  view.type = type;
  const auto& groups = midiCCParameterTable(type);
  const auto channels = static_cast<std::size_t>(type.channelCount());
  for (std::size_t g = 0; g < groups.size(); ++g) {
    MidiCCGridItem item;
    // Integer division gives the grid row, its parity the shade: group 5 is in row 2, light; group
    // 6 in row 3, dark.
    item.isDark = (g / 2) % 2 == 1;
    for (std::size_t s = 0; s < groups[g].size(); ++s) {
      const auto& parameter = groups[g][s];
      if (!parameter) {
        // An empty slot keeps its place, so later slots still line up with their channels.
        item.selects.emplace_back();
        continue;
      }
      // Empty slots use up positions too: with 4 channels, slot 1 of group 2 is position 9.
      const std::size_t position = g * channels + s;
      const int number = position < numbers.size() ? numbers[position] : 0;
      item.selects.push_back(MidiCCSelect{static_cast<int>(position), parameter->paramName, parameter->ch, number});
    }
    view.items.push_back(std::move(item));
  }
  return view;
}

// Needs the list as it was before the pick; once the number has moved, no other position holds it
// and the text is empty. With {7, 10}, picking 7 for position 1 finds it at position 0, which is
// named as unmapped. The first other holder ends the search.
std::string midiCCTakenText(const std::vector<int>& numbers, midi::DeviceType type, int position, int number) {
  if (number == 0) return {};
  for (std::size_t i = 0; i < numbers.size(); ++i) {
    if (static_cast<int>(i) == position || numbers[i] != number) continue;
    return "CC#" + std::to_string(number) + " now controls " + midiCCParameterText(type, position) + ";\n" +
           midiCCParameterText(type, static_cast<int>(i)) + " is no longer mapped.";
  }
  return {};
}

}  // namespace ui
