#include "ui/midi_cc_mapping/midi_cc_mapping_model.h"

#include <cstddef>

#include "constants/midi_cc_number_table.h"

namespace ui {

namespace {

// Groups of one parameter on every channel, named in the first slot, then the group of
// global parameters.
std::vector<MidiCCParameterGroup> parameterTable(int channels, const std::vector<std::string>& names,
                                                 MidiCCParameterGroup globals) {
  std::vector<MidiCCParameterGroup> groups;
  for (const std::string& name : names) {
    MidiCCParameterGroup group;
    for (int channel = 0; channel < channels; ++channel)
      group.push_back(MidiCCParameter{"CH " + std::to_string(channel + 1), channel == 0 ? name : ""});
    groups.push_back(std::move(group));
  }
  groups.push_back(std::move(globals));
  return groups;
}

}  // namespace

const std::vector<MidiCCParameterGroup>& midiCCParameterTable(midi::DeviceType type) {
  static const std::vector<MidiCCParameterGroup> mirel = parameterTable(
      6,
      {"EQ HI LEVEL", "EQ MID FREQ", "EQ MID LEVEL", "EQ LO LEVEL", "AUX1 SEND", "AUX2 SEND", "EFX SEND", "PAN",
       "LEVEL", "MUTE"},
      {MidiCCParameter{"CH 3", "MONO x2"}, MidiCCParameter{"CH 4", "MONO x2"}, MidiCCParameter{"", "USB 1/2"},
       MidiCCParameter{"", "USB 3/4"}, MidiCCParameter{"", "EFX TYPE"}, MidiCCParameter{"", "COMPRESSOR"}});
  static const std::vector<MidiCCParameterGroup> mirelMax = parameterTable(
      8,
      {"EQ HI LEVEL", "EQ MID FREQ", "EQ MID LEVEL", "EQ LO LEVEL", "SUB MIX SEND", "AUX1 SEND", "AUX2 SEND",
       "EFX SEND", "PAN", "LEVEL", "MUTE"},
      {MidiCCParameter{"CH 5", "MONO x2"}, MidiCCParameter{"CH 6", "MONO x2"}, MidiCCParameter{"", "USB 1/2"},
       MidiCCParameter{"", "USB 3/4"}, MidiCCParameter{"", "EFX TYPE"}, MidiCCParameter{"", "COMPRESSOR"},
       std::nullopt, std::nullopt});
  return type == midi::DeviceType::mirelMax ? mirelMax : mirel;
}

const std::vector<AppDropdownMenuItem<int>>& midiCCNumberChoices() {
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
    item.isDark = (g / 2) % 2 == 1;
    for (std::size_t s = 0; s < groups[g].size(); ++s) {
      const auto& parameter = groups[g][s];
      if (!parameter) {
        item.selects.emplace_back();
        continue;
      }
      const std::size_t position = g * channels + s;
      const int number = position < numbers.size() ? numbers[position] : 0;
      item.selects.push_back(MidiCCSelect{static_cast<int>(position), parameter->paramName, parameter->ch, number});
    }
    view.items.push_back(std::move(item));
  }
  return view;
}

std::string midiCCParameterText(midi::DeviceType type, int position) {
  const auto& groups = midiCCParameterTable(type);
  const int channels = type.channelCount();
  if (position < 0 || channels <= 0) return {};
  const auto g = static_cast<std::size_t>(position / channels);
  const auto slot = static_cast<std::size_t>(position % channels);
  if (g >= groups.size() || slot >= groups[g].size() || !groups[g][slot]) return {};
  const MidiCCParameter& parameter = *groups[g][slot];
  // A channel's group names its parameter in the first slot only; a global one in each.
  const std::string name = parameter.paramName.empty() && groups[g][0] ? groups[g][0]->paramName : parameter.paramName;
  return parameter.ch.empty() ? name : name + " " + parameter.ch;
}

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
