/*
 * Computes the pad panel's lists, labels and pictures from plain numbers and file names. Menus
 * with fixed contents are built once and shared by reference, while the file menu is built anew
 * from the files given. The label functions return an empty string outside their range, and the
 * lists call them only for values inside it.
 */
#include "ui/sound_pad/sound_pad_model.h"

#include <array>

namespace ui {

using constants::AppImages;

namespace {

constexpr int levelCount = 60;
constexpr int levelOfZeroDecibels = 49;
constexpr int highestNote = 127;
constexpr std::array<const char*, 12> pitchNames{"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};

std::vector<AppDropdownMenuItem<int>> levelEntries() {
  std::vector<AppDropdownMenuItem<int>> entries;
  // Counts down, so the menu runs from 59, "+10 dB", to 0, "-INF dB".
  for (int value = levelCount - 1; value >= 0; --value) entries.push_back({levelLabel(value), value});
  return entries;
}

std::vector<AppDropdownMenuItem<int>> midiNoteEntries() {
  std::vector<AppDropdownMenuItem<int>> entries;
  // Starts at -1 for "Not Mapped" and ends at 127, which makes 129 entries.
  for (int note = noMidiNote; note <= highestNote; ++note) entries.push_back({midiNoteLabel(note), note});
  return entries;
}

}  // namespace

// The lists are static, built at the first call, so the returned reference stays valid for callers
// that keep it.
const std::vector<AppDropdownMenuItem<int>>& padSettingEntries(PadSetting setting) {
  static const std::vector<AppDropdownMenuItem<int>> playModes{{"One-shot", 0}, {"Loop", 1}, {"Hold", 2}};
  static const std::vector<AppDropdownMenuItem<int>> levels = levelEntries();
  static const std::vector<AppDropdownMenuItem<int>> notes = midiNoteEntries();
  static const std::vector<AppDropdownMenuItem<int>> onOff{{"OFF", 0}, {"ON", 1}};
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

std::string levelLabel(int value) {
  if (value < 0 || value >= levelCount) return {};
  // Taken out before the subtraction, which would label it "-49 dB".
  if (value == 0) return "-INF dB";
  const int decibels = value - levelOfZeroDecibels;
  // Only the plus is added by hand, as std::to_string writes the minus itself: 59 - 49 gives "+10
  // dB", 1 - 49 gives "-48 dB".
  return (decibels > 0 ? "+" : "") + std::to_string(decibels) + " dB";
}

std::string midiNoteLabel(int note) {
  if (note == noMidiNote) return "Not Mapped";
  if (note < 0 || note > highestNote) return {};
  // For note 61, 61 % 12 = 1 picks "C#" and 61 / 12 - 2 = 3 is the octave, giving "C#3 (61)". The
  // range check above keeps the index from going negative.
  const std::string pitch = std::string(pitchNames[static_cast<std::size_t>(note % 12)]) + std::to_string(note / 12 - 2);
  const bool withoutSpace = note == 18 || note == 22;
  return pitch + (withoutSpace ? "" : " ") + "(" + std::to_string(note) + ")";
}

std::vector<AppDropdownMenuItem<midi::FileName>> fileEntries(const std::vector<midi::FileName>& files) {
  std::vector<AppDropdownMenuItem<midi::FileName>> entries;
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
  // Playing takes precedence over enabled, so a pad with a file still goes dark in the blink's off
  // half.
  const bool lit = playing ? blinkOn : enabled;
  return lit ? AppImages::soundPadBtnXOn(pad + 1) : AppImages::soundPadBtnXOff(pad + 1);
}

bool pointerLetsPadGo(int dx, int dy, bool insideButton) {
  // Compares squares, which needs no root. Moving 18 straight across gives 324, not above 18 * 18,
  // and still holds; 13 across and 13 down gives 338 and lets go.
  return !insideButton || dx * dx + dy * dy > padDragDistance * padDragDistance;
}

// The order matters: a picture's position is the index the toggle hands to
// chooseMidiClockSource().
std::vector<std::string> clockSourceImages() {
  return {std::string(AppImages::midiClockSourceAuto), std::string(AppImages::midiClockSourceMidiIn),
          std::string(AppImages::midiClockSourceUsbMidi)};
}

}  // namespace ui
