/*
 * Supplies display text for positions in a model's MIDI CC table and for CC numbers. Each model's
 * table is a list of groups with one slot per channel, built on first use and then shared.
 * midiCCParameterText splits a position into group and slot by the channel count, so the group
 * width used to build a table must equal the model's channelCount().
 */
#include "models/parameter/midi_cc_parameters.h"

#include <cstddef>

namespace parameter {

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
  // The globals go last, so their positions start after names × channels: 60 on a Mirel, 88 on a
  // MirelMax.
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
  // The two empty slots fill the last group up to 8; positions 94 and 95 therefore yield empty
  // text.
  static const std::vector<MidiCCParameterGroup> mirelMax = parameterTable(
      8,
      {"EQ HI LEVEL", "EQ MID FREQ", "EQ MID LEVEL", "EQ LO LEVEL", "SUB MIX SEND", "AUX1 SEND", "AUX2 SEND",
       "EFX SEND", "PAN", "LEVEL", "MUTE"},
      {MidiCCParameter{"CH 5", "MONO x2"}, MidiCCParameter{"CH 6", "MONO x2"}, MidiCCParameter{"", "USB 1/2"},
       MidiCCParameter{"", "USB 3/4"}, MidiCCParameter{"", "EFX TYPE"}, MidiCCParameter{"", "COMPRESSOR"},
       std::nullopt, std::nullopt});
  return type == midi::DeviceType::mirelMax ? mirelMax : mirel;
}

std::string midiCCParameterText(midi::DeviceType type, int position) {
  const auto& groups = midiCCParameterTable(type);
  const int channels = type.channelCount();
  // Checked before the division and the unsigned casts, which a zero channel count or a negative
  // position would upset.
  if (position < 0 || channels <= 0) return {};
  const auto g = static_cast<std::size_t>(position / channels);
  const auto slot = static_cast<std::size_t>(position % channels);
  // With 6 channels, position 8 is group 1, slot 2. Its own name is empty, so the group's first
  // slot supplies it: "EQ MID FREQ CH 3".
  if (g >= groups.size() || slot >= groups[g].size() || !groups[g][slot]) return {};
  const MidiCCParameter& parameter = *groups[g][slot];
  // A channel's group names its parameter in the first slot only; a global one in each.
  const std::string name = parameter.paramName.empty() && groups[g][0] ? groups[g][0]->paramName : parameter.paramName;
  return parameter.ch.empty() ? name : name + " " + parameter.ch;
}

std::string midiCCNumberText(int number) { return number == 0 ? "Not Mapped" : "CC#" + std::to_string(number); }

}  // namespace parameter
