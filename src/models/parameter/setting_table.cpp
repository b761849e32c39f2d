/*
 * Describes the device's settings in one constant table and answers questions about its rows:
 * which model has a setting, where its value lies in that model's dump, and how its label and
 * value read. A caller finds a row by parameter type, or walks the whole table, and hands that row
 * to the other functions. The rows are checked during compilation, and the lookups rely on what
 * that check guarantees. Effect parameters have a separate table, and the text for MIDI notes
 * depends on neither.
 */
#include "models/parameter/setting_table.h"

#include <algorithm>

namespace parameter {
namespace {

using Type = ParameterType;

constexpr SettingOption kBatteryTypes[] = {{0, "Alkaline"}, {1, "Ni-MH"}, {2, "Lithium"}};
// The device powers off after 10 hours at any value but 0, which is never.
constexpr SettingOption kAutoPowerOff[] = {{1, "10 hours"}, {0, "Never"}};
// The mixer follows MIDI while the value is 0.
constexpr SettingOption kMixerControl[] = {{0, "On"}, {1, "Off"}};
constexpr SettingOption kRecorderModes[] = {{0, "Multi track"}, {1, "Master"}};
constexpr SettingOption kMidiOutModes[] = {{0, "Out"}, {1, "Thru"}};
// The stored value is one less than the channel shown: 9 reads "CH 10".
constexpr SettingOption kMidiChannels[] = {
    {0, "CH 1"},  {1, "CH 2"},   {2, "CH 3"},   {3, "CH 4"},   {4, "CH 5"},   {5, "CH 6"},
    {6, "CH 7"},  {7, "CH 8"},   {8, "CH 9"},   {9, "CH 10"},  {10, "CH 11"}, {11, "CH 12"},
    {12, "CH 13"}, {13, "CH 14"}, {14, "CH 15"}, {15, "CH 16"},
};
// 1 stands before 0 here, unlike in kPadClockSync; pickedOption searches by value, so it does not
// depend on the order.
constexpr SettingOption kOnOff[] = {{1, "On"}, {0, "Off"}};
constexpr SettingOption kClockSources[] = {{0, "Auto"}, {1, "MIDI In"}, {2, "USB MIDI"}};
constexpr SettingOption kMasterFaderPoints[] = {
    {0, "Pre Master Fader"}, {1, "Pre Master Fader + Comp"}, {2, "Post Master Fader"}};
// Stereo mix at any value but 0, which is multi-track.
constexpr SettingOption kAudioIfModes[] = {{1, "Stereo mix"}, {0, "Multi track"}};
constexpr SettingOption kPlayModes[] = {{0, "One-shot"}, {1, "Loop"}, {2, "Hold"}};
constexpr SettingOption kPadClockSync[] = {{0, "OFF"}, {1, "ON"}};

// The dump offsets of the per-channel rows are spaced by this count: play mode starts at 11 and
// level at 15 on a Mirel, 18 and 22 on a MirelMax.
constexpr int kPads = 4;
constexpr int kClockChannels = 4;

// The two dump numbers are the offsets on a Mirel and on a MirelMax, in that order: midiOutMode is
// at 24 on the first and 31 on the second. Fields a row leaves out take the defaults of
// SettingDefinition. Moving a snapshot row changes the restore order, and rowsAreSound() stops the
// build if one lands after the row that restarts the audio interface.
constexpr SettingDefinition kSettings[] = {
    // The snapshot's settings, in the order a restore sends them.
    {.type = Type::batteryType, .label = "Battery type", .dump = {7, 7}, .max = 2, .options = kBatteryTypes,
     .inSnapshot = true, .undoable = true},
    {.type = Type::autoPowerOff, .label = "Auto power off", .dump = {8, 8}, .max = 1, .factoryDefault = 1,
     .options = kAutoPowerOff, .coding = ValueCoding::flag, .inSnapshot = true, .undoable = true},
    {.type = Type::mixerControlViaMidi, .label = "Mixer control via MIDI", .dump = {9, 9}, .max = 1,
     .factoryDefault = 1, .options = kMixerControl, .coding = ValueCoding::flag, .inSnapshot = true, .undoable = true},
    {.type = Type::recorderMode, .label = "Recorder mode", .dump = {10, 10}, .max = 1, .options = kRecorderModes,
     .inSnapshot = true, .undoable = true},
    {.type = Type::midiOutMode, .label = "MIDI out mode", .dump = {24, 31}, .max = 1, .options = kMidiOutModes,
     .inSnapshot = true, .undoable = true},
    {.type = Type::midiChannel, .label = "MIDI channel", .dump = {25, 32}, .max = 15, .options = kMidiChannels,
     .inSnapshot = true, .undoable = true},
    {.type = Type::usbMixMinus, .label = "USB mix minus", .onMirel = false, .dump = {kNotInDump, 12}, .max = 1,
     .options = kOnOff, .coding = ValueCoding::flag, .inSnapshot = true, .undoable = true},
    {.type = Type::midiClockSyncSource, .label = "MIDI clock source", .onMirel = false, .dump = {kNotInDump, 13},
     .max = 2, .options = kClockSources, .inSnapshot = true, .undoable = true},
    {.type = Type::monitorPoint, .label = "Monitor point", .onMirel = false, .dump = {kNotInDump, 155}, .max = 2,
     .factoryDefault = 2, .options = kMasterFaderPoints, .inSnapshot = true, .undoable = true},
    {.type = Type::subOutPoint, .label = "Sub out point", .onMirel = false, .dump = {kNotInDump, 156}, .max = 2,
     .options = kMasterFaderPoints, .inSnapshot = true, .undoable = true},
    {.type = Type::usbAudioIFMode, .label = "Audio interface mode", .onMirel = false, .dump = {kNotInDump, 11},
     .max = 1, .factoryDefault = 1, .options = kAudioIfModes, .coding = ValueCoding::flag, .inSnapshot = true,
     .restartsAudioInterface = true},
    // File transfer mode: the device then acts as a card reader; an action, not kept.
    {.type = Type::sdCardReaderMode, .label = "File transfer mode", .dump = {23, 30}, .max = 1},
    // One value per pad or clock sync channel; the snapshot keeps them in lists of its own.
    {.type = Type::midiClockSyncEnable, .label = "MIDI clock sync", .channelKind = ChannelKind::clockChannel,
     .channels = kClockChannels, .onMirel = false, .dump = {kNotInDump, 14}, .max = 1, .options = kPadClockSync,
     .undoable = true},
    {.type = Type::soundPadPlayMode, .label = "play mode", .channelKind = ChannelKind::pad, .channels = kPads,
     .dump = {11, 18}, .max = 2, .options = kPlayModes, .undoable = true},
    {.type = Type::soundPadLevel, .label = "level", .channelKind = ChannelKind::pad, .channels = kPads,
     .dump = {15, 22}, .max = 59, .factoryDefault = 49, .numberText = padLevelText, .undoable = true},
    // Actions of the moment: no dump carries them.
    {.type = Type::soundPadPlayBtn, .label = "play button", .channelKind = ChannelKind::pad, .channels = kPads,
     .dump = {}, .max = 1},
    {.type = Type::sdCardQuickTest, .label = "SD card quick test", .onMirelMax = false, .dump = {}, .max = 1},
    {.type = Type::sdCardFullTest, .label = "SD card full test", .onMirelMax = false, .dump = {}, .max = 1},
};

// Hall, Room, Spring: DECAY/DWELL and TONE 0–100; Delay, Echo: TIME 10–2000 ms and
// FEEDBACK/REPEAT 0–100.
constexpr std::array<EfxParamDefinition, kEfxParamCount> kEfxParams{{
    {"Hall", "DECAY", "Hall decay", 0, 100, "", 60},
    {"Hall", "TONE", "Hall tone", 0, 100, "", 50},
    {"Room", "DECAY", "Room decay", 0, 100, "", 35},
    {"Room", "TONE", "Room tone", 0, 100, "", 55},
    {"Spring", "DWELL", "Spring dwell", 0, 100, "", 50},
    {"Spring", "TONE", "Spring tone", 0, 100, "", 40},
    {"Delay", "TIME", "Delay time", 10, 2000, "ms", 350},
    {"Delay", "FEEDBACK", "Delay feedback", 0, 100, "", 30},
    {"Echo", "TIME", "Echo time", 10, 2000, "ms", 500},
    {"Echo", "REPEAT", "Echo repeat", 0, 100, "", 40},
}};

// What the rows must hold, checked while compiling.
constexpr bool rowsAreSound() {
  bool restartSeen = false;
  for (std::size_t i = 0; i < std::size(kSettings); ++i) {
    const SettingDefinition& s = kSettings[i];
    // Each pair of rows is compared once. findSettingDefinition() returns the first match, so a
    // second row of the same type could never be found by it.
    for (std::size_t j = i + 1; j < std::size(kSettings); ++j)
      if (kSettings[j].type == s.type) return false;  // one row per type
    // A setting is a one-byte or per-channel parameter change of its own type.
    const bool channelled = s.channels > 0;
    if (s.type.dataLayout() != (channelled ? DataLayout::channelSetting : DataLayout::commonSetting)) return false;
    // settingLabel() goes by the channel kind while the layout test goes by the channel count, so
    // the two must agree on whether there are channels.
    if (channelled != (s.channelKind != ChannelKind::none)) return false;
    // A row that omits its default is held to this as well. For soundPadLevel, 49 lies within 0 to
    // 59.
    if (s.min > s.max || s.factoryDefault < s.min || s.factoryDefault > s.max) return false;
    for (const SettingOption& option : s.options)
      if (option.value < s.min || option.value > s.max) return false;
    // pickedOption() reduces a flag to 0 or 1, so no higher option could ever be picked.
    if (s.coding == ValueCoding::flag && s.max != 1) return false;
    // A snapshot keeps settings of one value; the one that ends the connection goes last.
    if (s.inSnapshot && (channelled || restartSeen)) return false;
    // Set only after the snapshot test above, so the restarting row may itself be in the snapshot
    // while any later snapshot row fails. Rows outside the snapshot may still follow.
    if (s.restartsAudioInterface) restartSeen = true;
    // dumpOffset() does not ask whether the model has the setting; it relies on the offset being
    // kNotInDump when the model lacks it.
    if (!s.onMirel && s.dump.mirel != kNotInDump) return false;
    if (!s.onMirelMax && s.dump.mirelMax != kNotInDump) return false;
    // A snapshot is read from the dump: what it keeps, every dump of its models carries.
    if (s.inSnapshot && ((s.onMirel && s.dump.mirel == kNotInDump) || (s.onMirelMax && s.dump.mirelMax == kNotInDump)))
      return false;
  }
  return true;
}
static_assert(rowsAreSound(), "a row of the setting table contradicts itself or another row");

}  // namespace

std::span<const SettingDefinition> settingTable() { return kSettings; }

// Null when the type has no row, as for errorRes, which is neither a one-byte nor a per-channel
// setting. The pointer refers to the constant table, so it stays valid and must not be freed.
const SettingDefinition* findSettingDefinition(ParameterType type) {
  for (const SettingDefinition& s : kSettings)
    if (s.type == type) return &s;
  return nullptr;
}

// Any model other than mirelMax is answered from the Mirel column; dumpOffset() makes the same
// choice. A further model would need both changed.
bool settingOnModel(const SettingDefinition& setting, midi::DeviceType model) {
  return model == midi::DeviceType::mirelMax ? setting.onMirelMax : setting.onMirel;
}

// None means that this model's dump does not carry the setting: midiChannel gives 25 on a Mirel
// and 32 on a MirelMax, while usbMixMinus gives none on a Mirel.
std::optional<int> dumpOffset(const SettingDefinition& setting, midi::DeviceType model) {
  const int offset = model == midi::DeviceType::mirelMax ? setting.dump.mirelMax : setting.dump.mirel;
  if (offset == kNotInDump) return std::nullopt;
  return offset;
}

// Channels count from 0 but are shown from 1: channel 2 of soundPadLevel reads "Pad 3 level", and
// channel 0 of midiClockSyncEnable reads "MIDI clock sync 1". The channel is not checked against
// the row's count, and it is ignored for a setting without channels.
std::string settingLabel(const SettingDefinition& setting, int channel) {
  switch (setting.channelKind) {
    case ChannelKind::pad:
      return "Pad " + std::to_string(channel + 1) + " " + std::string(setting.label);
    case ChannelKind::clockChannel:
      return std::string(setting.label) + " " + std::to_string(channel + 1);
    case ChannelKind::none:
      break;
  }
  return std::string(setting.label);
}

// For a flag, every value but 0 counts as 1, so 5 picks "10 hours" for autoPowerOff. Other
// settings need an exact match: 5 picks nothing for batteryType. Null also results when the
// setting has no options. The pointer refers into the setting's own option list.
const SettingOption* pickedOption(const SettingDefinition& setting, int value) {
  const int wanted = setting.coding == ValueCoding::flag ? (value != 0 ? 1 : 0) : value;
  const auto found = std::find_if(setting.options.begin(), setting.options.end(),
                                  [&](const SettingOption& option) { return option.value == wanted; });
  return found == setting.options.end() ? nullptr : &*found;
}

// Tries the option label first, then the row's number formatter, then the plain number, so there
// is a text for every value. Level 52 reads "+3 dB" through padLevelText(), and a batteryType of 5
// reads "5".
std::string settingValueText(const SettingDefinition& setting, int value) {
  if (const SettingOption* option = pickedOption(setting, value)) return std::string(option->label);
  if (setting.numberText) {
    std::string text = setting.numberText(value);
    // An empty text is the formatter's sign that the value is out of its range; level 60 therefore
    // ends up as "60".
    if (!text.empty()) return text;
  }
  return std::to_string(value);
}

// One step is one decibel, with 49 as 0 dB: 1 gives "-48 dB" and 59 gives "+10 dB". The bottom
// step 0 is silence rather than -49 dB. The count of 60 has to match the maximum of 59 in the
// soundPadLevel row.
std::string padLevelText(int value) {
  constexpr int levelCount = 60;
  constexpr int levelOfZeroDecibels = 49;
  if (value < 0 || value >= levelCount) return {};
  if (value == 0) return "-INF dB";
  const int decibels = value - levelOfZeroDecibels;
  // Only a positive number needs its sign added, since std::to_string already writes the minus.
  return (decibels > 0 ? "+" : "") + std::to_string(decibels) + " dB";
}

std::string midiNoteText(int note) {
  constexpr std::array<const char*, 12> pitchNames{"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};
  // Has to come before the range test, which would turn -1 into an empty text.
  if (note == -1) return "Not Mapped";
  if (note < 0 || note > 127) return {};
  // Octaves start at -2, so note 0 is "C-2" and note 60 is "C3": 60 % 12 = 0 picks C, and 60 / 12
  // - 2 = 3.
  const std::string pitch = std::string(pitchNames[static_cast<std::size_t>(note % 12)]) + std::to_string(note / 12 - 2);
  // These two notes are written without the space, "F#-1(18)" and "A#-1(22)", whereas note 30
  // reads "F#0 (30)".
  const bool withoutSpace = note == 18 || note == 22;
  return pitch + (withoutSpace ? "" : " ") + "(" + std::to_string(note) + ")";
}

// The row count is part of the span's type, so callers know it while compiling.
std::span<const EfxParamDefinition, kEfxParamCount> efxParamTable() { return kEfxParams; }

}  // namespace parameter
