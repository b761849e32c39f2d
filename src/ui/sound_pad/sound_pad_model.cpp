/*
 * Builds the menu entries, labels, picture names and gesture test for the pad widgets, with no
 * state but the cached number menus. Each entry pairs a label with its value, so menu order can
 * differ from numeric order. File menus are made afresh from the list passed in.
 */
#include "ui/sound_pad/sound_pad_model.h"

#include <array>

#include "models/parameter/setting_table.h"

namespace ui {

using constants::AppImages;

namespace {

constexpr int levelCount = 60;
constexpr int highestNote = 127;

// A setting's options as menu entries, in the table's order.
std::vector<AppDropdownMenuItem<int>> optionEntries(parameter::ChannelSetting setting) {
  std::vector<AppDropdownMenuItem<int>> entries;
  // The lookup's result is used directly, so the setting must have a definition in the table.
  for (const auto& option : parameter::findSettingDefinition(setting.parameterType())->options)
    entries.push_back({std::string(option.label), option.value});
  return entries;
}

std::vector<AppDropdownMenuItem<int>> levelEntries() {
  std::vector<AppDropdownMenuItem<int>> entries;
  for (int value = levelCount - 1; value >= 0; --value) entries.push_back({levelLabel(value), value});
  return entries;
}

std::vector<AppDropdownMenuItem<int>> midiNoteEntries() {
  std::vector<AppDropdownMenuItem<int>> entries;
  // Starts at -1 for the unmapped entry, which makes 129 entries and puts note 60 at index 61.
  for (int note = noMidiNote; note <= highestNote; ++note) entries.push_back({midiNoteLabel(note), note});
  return entries;
}

}  // namespace

const std::vector<AppDropdownMenuItem<int>>& padSettingEntries(PadSetting setting) {
  // These lists are built on the first call and kept until the program ends, so the returned
  // references stay valid.
  static const std::vector<AppDropdownMenuItem<int>> playModes = optionEntries(parameter::ChannelSetting::soundPadPlayMode);
  static const std::vector<AppDropdownMenuItem<int>> levels = levelEntries();
  static const std::vector<AppDropdownMenuItem<int>> notes = midiNoteEntries();
  static const std::vector<AppDropdownMenuItem<int>> onOff = optionEntries(parameter::ChannelSetting::midiClockSyncEnable);
  switch (setting) {
    case PadSetting::playMode:
      return playModes;
    case PadSetting::level:
      return levels;
    case PadSetting::midiNote:
      return notes;
    case PadSetting::midiClockSync:
      return onOff;
  }
  return onOff;
}

std::string levelLabel(int value) { return parameter::padLevelText(value); }

std::string midiNoteLabel(int note) { return parameter::midiNoteText(note); }

std::vector<AppDropdownMenuItem<midi::FileName>> fileEntries(const std::vector<midi::FileName>& files) {
  std::vector<AppDropdownMenuItem<midi::FileName>> entries;
  // Without files there is not even an entry to unassign; three files give four entries.
  if (files.empty()) return entries;
  entries.reserve(files.size() + 1);
  entries.push_back({std::string(noneAssigned), midi::FileName::empty()});
  for (const auto& file : files) entries.push_back({file.name(), file});
  return entries;
}

std::string fileStorageHint(int pad) {
  return "No files are assigned to this pad.\nPlease store audio files in the SOUND_PAD/PAD" + std::to_string(pad + 1) +
         " folder on SD cards.";
}

std::string padButtonImage(int pad, bool enabled, bool playing, bool blinkOn) {
  // While the pad plays, enabled is not consulted: with blinkOn false even a pad with a file is
  // dark.
  const bool lit = playing ? blinkOn : enabled;
  return lit ? AppImages::soundPadBtnXOn(pad + 1) : AppImages::soundPadBtnXOff(pad + 1);
}

bool pointerLetsPadGo(int dx, int dy, bool insideButton) {
  // Compares squares, which needs no root: a move of (15, 10) gives 325, more than 18 * 18 = 324,
  // and lets go, while (18, 0) inside the button still holds.
  return !insideButton || dx * dx + dy * dy > padDragDistance * padDragDistance;
}

std::vector<std::string> clockSourceImages() {
  // The order matters: SoundPad passes the clock source's number to the toggle as the selected
  // index.
  return {std::string(AppImages::midiClockSourceAuto), std::string(AppImages::midiClockSourceMidiIn),
          std::string(AppImages::midiClockSourceUsbMidi)};
}

}  // namespace ui
