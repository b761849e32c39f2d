#pragma once

#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "models/midi/identity.h"
#include "models/parameter/parameter_type.h"

namespace parameter {

// Every setting the device stores or takes as a one-byte (or per-channel) parameter
// change, one row each: the one place that says what a setting is. Message parsing and
// the dump's layout, ParameterService's keys, the snapshot file, mirel-cli's keys,
// checks and help, the settings panel's option values, the restore preview's value
// texts, the edit history's names and the simulated device's stored settings all read
// these rows ("Adding a device setting" in docs/ walks through a new one).

// One value a setting offers, as the device codes it, and what the user calls it.
struct SettingOption {
  int value;
  std::string_view label;
};

// How the device reads a value: as it is, or as a flag (any value but 0 is 1).
enum class ValueCoding { exact, flag };

// What a per-channel setting's channel is, for its name ("Pad 2 level", "MIDI clock
// sync 1").
enum class ChannelKind { none, pad, clockChannel };

// Where the global setting dump carries a setting: the message offset of its value (of
// channel 0 for a per-channel setting, the others following), on each model.
inline constexpr int kNotInDump = -1;
struct DumpOffsets {
  int mirel = kNotInDump;
  int mirelMax = kNotInDump;
};

struct SettingDefinition {
  ParameterType type;
  // What the user calls it: "Battery type"; for a per-channel setting the words after
  // the pad ("level": "Pad 2 level") or before the channel ("MIDI clock sync 1").
  std::string_view label;
  ChannelKind channelKind = ChannelKind::none;
  int channels = 0;  // 0: one value; 4: one value per pad or clock sync channel
  bool onMirel = true;
  bool onMirelMax = true;
  DumpOffsets dump;  // both kNotInDump: an action of the moment, not stored
  int min = 0;
  int max = 0;
  int factoryDefault = 0;
  std::span<const SettingOption> options = {};  // empty: shown as numberText gives it
  ValueCoding coding = ValueCoding::exact;
  std::string (*numberText)(int value) = nullptr;  // none: the number itself
  // Kept in a snapshot file under type.name() (a setting of one value) and set by
  // mirel-cli; restored in table order.
  bool inSnapshot = false;
  // Recorded by the edit history. The audio interface mode is not: changing it
  // restarts the device's USB audio interface.
  bool undoable = false;
  bool restartsAudioInterface = false;
};

// Every setting, in the order a restore sends them (the audio interface mode last of
// the snapshot's, since it ends the connection), then the per-channel settings and the
// actions.
std::span<const SettingDefinition> settingTable();

// The row of `type`; none for a parameter type that is no setting (dateTime, the
// commands, the pads' files and notes, the lists).
const SettingDefinition* findSettingDefinition(ParameterType type);

// Whether `model` has the setting.
bool settingOnModel(const SettingDefinition& setting, midi::DeviceType model);
// The message offset of the setting's channel-0 value in `model`'s dump, or none.
std::optional<int> dumpOffset(const SettingDefinition& setting, midi::DeviceType model);

// What the user calls the setting on `channel` (ignored for a setting of one value):
// "Battery type", "Pad 2 level", "MIDI clock sync 1".
std::string settingLabel(const SettingDefinition& setting, int channel = 0);
// The option `value` picks, reading it as the device does (a flag: any value but 0 is
// the option valued 1); none when no option has it.
const SettingOption* pickedOption(const SettingDefinition& setting, int value);
// The value as the user reads it: its option's label ("Ni-MH", "On"), the number as
// numberText gives it ("+3 dB") or the number; a value with no option is its number.
std::string settingValueText(const SettingDefinition& setting, int value);

// A pad's level: "-INF dB" for 0; for 1 to 59 the level in decibels (value − 49),
// signed except 0: "-48 dB", "0 dB", "+10 dB". Empty outside 0 to 59.
std::string padLevelText(int value);

// A MIDI note by its pitch and number, middle C as C3: "C-2 (0)", "C3 (60)",
// "G8 (127)"; "Not Mapped" for -1 (no note). Notes 18 and 22 are written without the
// space ("F#-1(18)", "A#-1(22)"). Empty outside −1 to 127.
std::string midiNoteText(int note);

// The effect parameters: 5 effects × 2 parameters, position = effect × 2 + parameter.
struct EfxParamDefinition {
  std::string_view effect;     // "Hall"
  std::string_view parameter;  // "DECAY", as the dial prints it
  std::string_view label;      // "Hall decay", as the user reads it elsewhere
  int min;
  int max;
  std::string_view unit;  // "ms", or empty
  int factoryDefault;
};
inline constexpr int kEfxParamCount = 10;
std::span<const EfxParamDefinition, kEfxParamCount> efxParamTable();

}  // namespace parameter
