#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "constants/app_images.h"
#include "models/midi/file_name.h"
#include "ui/shared/app_dropdown_model.h"

namespace ui {

// What the sound pad panel derives from the services' values, without Qt: the entries
// and labels of the pad rows' selectors, the pad button's picture and when a pointer
// gesture ends a press. Pads are numbered 0 to 3 here and in the device's messages,
// and shown as 1 to 4.

inline constexpr int soundPadCount = 4;
inline constexpr int noMidiNote = -1;

// --- the selectors of a pad row -----------------------------------------------------

// The pad settings chosen from a list of numbers. The file has a selector of its own.
enum class PadSetting { playMode, level, midiNote, midiClockSync };

// One selector of a pad row: its label picture above a drop-down, `topSpace` apart.
struct PadSelector {
  PadSetting setting;
  std::string_view labelImage;
  int topSpace;
  int faceWidth;     // on a Mirel
  int maxFaceWidth;  // on a MirelMax, which has one selector more in the row
  bool maxOnly;      // only a MirelMax syncs its pads to a MIDI clock
};

// The number selectors of a pad row, left to right, after the file selector.
inline constexpr std::array<PadSelector, 4> padSelectors{{
    {PadSetting::playMode, constants::AppImages::playModeLabel, 3, 108, 108, false},
    {PadSetting::level, constants::AppImages::levelLabel, 5, 108, 108, false},
    {PadSetting::midiNote, constants::AppImages::midiNoteLabel, 5, 132, 120, false},
    {PadSetting::midiClockSync, constants::AppImages::midiClockSyncEnableLabel, 3, 108, 108, true},
}};

// The entries of a number selector in menu order: the level's loudest first, the MIDI
// note's "Not Mapped" first.
const std::vector<AppDropdownMenuItem<int>>& padSettingEntries(PadSetting setting);

// "-INF dB" for 0; for 1 to 59 the level in decibels (value − 49), signed except 0:
// "-48 dB", "0 dB", "+10 dB". Empty outside 0 to 59.
std::string levelLabel(int value);

// The pitch, its octave (note div 12 − 2) and the number: "C-2 (0)", "C4 (72)",
// "G8 (127)"; "Not Mapped" for noMidiNote. Notes 18 and 22 are written without the space
// ("F#-1(18)", "A#-1(22)"). Empty outside −1 to 127.
std::string midiNoteLabel(int note);

// --- the file selector ------------------------------------------------------------

// The last row of every file menu: a sound from this computer for the pad.
inline constexpr std::string_view addFileAction = "Add a file from this computer…";
inline constexpr std::string_view noneAssigned = "None assigned";
inline constexpr int fileFaceWidth = 200;
inline constexpr int maxFileFaceWidth = 150;
inline constexpr int fileMenuWidth = 280;
// The most a file's face grows to in a window wider than the rows need.
inline constexpr int fileFaceGrowWidth = 360;
inline constexpr int fileHintWidth = 200;

// The pad's files to choose from: "None assigned" (FileName::empty(), unassigns the
// pad) and then every file in the device's order. None at all when the pad's folder
// holds no files: the menu then shows fileStorageHint instead.
std::vector<AppDropdownMenuItem<midi::FileName>> fileEntries(const std::vector<midi::FileName>& files);

// Where the user must put audio files for pad `pad` (0 to 3) to have a choice.
std::string fileStorageHint(int pad);

// --- the pad button -------------------------------------------------------------------

// A pad with an assigned file is lit, one without is dark, a playing pad blinks: lit
// while `blinkOn`, dark otherwise, whether or not it has a file.
std::string padButtonImage(int pad, bool enabled, bool playing, bool blinkOn);

// The blink's half period: a playing pad is lit for 250 ms, then dark for 250 ms.
inline constexpr int padBlinkMs = 250;
// The shared blink's flag at tick `tick` (from 0): lit at the even ticks.
constexpr bool blinkOnAt(long long tick) { return tick % 2 == 0; }

// How far the pointer may move from where it pressed the pad before the press counts
// as a drag and lets the pad go.
inline constexpr int padDragDistance = 18;

// Whether the pointer, moved (dx, dy) from where it pressed, has let the pad go: it
// left the button or started a drag.
bool pointerLetsPadGo(int dx, int dy, bool insideButton);

// --- the MIDI clock source (MirelMax) ---------------------------------------------------

inline constexpr int clockSourceWidth = 225;

// The selector's picture with each option chosen: automatic, MIDI in, USB MIDI.
std::vector<std::string> clockSourceImages();

}  // namespace ui
