/*
 * Keeps one list of image names and turns it into path constants, so that a name is written once
 * and cannot differ between its uses. MIREL_APP_IMAGES calls whatever macro it is handed once per
 * name: AppImages passes one that declares a constant, and the definition of all() passes another
 * that makes a list element. A new X(...) entry therefore reaches both without further edits, and
 * its place in the list is its place in the result of all(). The pad button images stay outside
 * the list, because their paths are put together at run time from a pad number.
 */
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace constants {

// Every image of the editor, by file name under "assets/images/". The images are
// rendered at build time from assets/images.txt and bundled as Qt resources under
// ":/" + path (with a "@2x" twin); a test checks that the two lists agree.
#define MIREL_APP_IMAGES(X)                                                                           \
  X(listMenuIcon)                                                                                     \
  X(controlsSwitchOn)                                                                                 \
  X(controlsSwitchOff)                                                                                \
  X(illegalDeviceIcon)                                                                                \
  X(tolvaneMirelLogo)                                                                                 \
  X(editor)                                                                                           \
  X(connectedLabelOn)                                                                                 \
  X(connectedLabelOff)                                                                                \
  X(fileTransferButtonOff)                                                                            \
  X(fileTransferButtonOn)                                                                             \
  X(midiMonitorButtonOff)                                                                             \
  X(midiMonitorButtonOn)                                                                              \
  X(fileTransferModeIcon)                                                                             \
  X(settingsLabel)                                                                                    \
  X(dateTimeLabel)                                                                                    \
  X(sdCardLabel)                                                                                      \
  X(remainRecTimeLabel)                                                                               \
  X(batteryTypeLabel)                                                                                 \
  X(autoPowerOffLabel)                                                                                \
  X(recordModeLabel)                                                                                  \
  X(audioIFModeLabel)                                                                                 \
  X(usbMixMinusLabel)                                                                                 \
  X(mixControlMidiLabel)                                                                              \
  X(midiOutModeLabel)                                                                                 \
  X(midiChannelLabel)                                                                                 \
  X(effectParameterLabel)                                                                             \
  X(monitorPointLabel)                                                                                \
  X(subOutPointLabel)                                                                                 \
  X(auxSendPointLabel)                                                                                \
  X(midiccmapLabel)                                                                                   \
  X(sdCardQuickTestLabel)                                                                             \
  X(sdCardFullTestLabel)                                                                              \
  X(resetLabel)                                                                                       \
  X(battTypeAlkaline)                                                                                 \
  X(battTypeNiMh)                                                                                     \
  X(battTypeLithium)                                                                                  \
  X(autoPwrOff10Hour)                                                                                 \
  X(autoPwrOffNever)                                                                                  \
  X(recModeMultiTrack)                                                                                \
  X(recModeMaster)                                                                                    \
  X(audioIFModeStereoMix)                                                                             \
  X(audioIFModeMultiTrack)                                                                            \
  X(midiOutModeOut)                                                                                   \
  X(midiOutModeThru)                                                                                  \
  X(editBtnOff)                                                                                       \
  X(executeBtnOff)                                                                                    \
  X(resetBtnOff)                                                                                      \
  X(soundPadLabel)                                                                                    \
  X(haldenLogo)                                                                                       \
  X(fileLabel)                                                                                        \
  X(playModeLabel)                                                                                    \
  X(levelLabel)                                                                                       \
  X(midiNoteLabel)                                                                                    \
  X(midiClockSourceLabel)                                                                             \
  X(midiClockSourceAuto)                                                                              \
  X(midiClockSourceMidiIn)                                                                            \
  X(midiClockSourceUsbMidi)                                                                           \
  X(midiClockSyncEnableLabel)                                                                         \
  X(auxSendPointEditLabel)                                                                            \
  X(auxLabel)                                                                                         \
  X(sendPointLabel)                                                                                   \
  X(effectParameterEditLabel)                                                                         \
  X(midiParameterMappi)                                                                               \
  X(midiModeLabel)                                                                                    \
  X(midiModeLabelCopy)                                                                                \
  X(defaultMidiSettingsButtonOff)                                                                     \
  X(cancelButtonOff)                                                                                  \
  X(okButtonOff)

// The asset paths of the application, as the screens name them.
struct AppImages {
// The # operator turns the entry's name into a string literal, and the three adjacent literals
// join into one: X(editor) declares `editor` with the value "assets/images/editor.png". The same
// token serves as identifier and file name, so an entry must be a valid, unique C++ identifier
// that matches its file exactly, upper and lower case included. The view points at a literal,
// which lives as long as the program, so it can be kept or copied freely. Static constexpr members
// are implicitly inline, so none of these constants needs a definition in a source file.
#define MIREL_APP_IMAGE_PATH(name) static constexpr std::string_view name = "assets/images/" #name ".png";
  // The macro is passed by its bare name, and the preprocessor then expands it for each entry of
  // the list. It has to be defined before this line and can be dropped right after, since the
  // declarations are already in place. The list itself holds no separators: here each expansion
  // ends in a semicolon, as member declarations need, while all() ends each one in a comma for its
  // initializer. Inside the list every line but the last needs its closing backslash, and a //
  // comment there would swallow the entries after it, because continued lines are joined before
  // comments are removed.
  MIREL_APP_IMAGES(MIREL_APP_IMAGE_PATH)
#undef MIREL_APP_IMAGE_PATH

  // The lit and the dark image of pad button n (1 to 4), "assets/images/soundPadBtn<n>On.png"
  // and "...Off.png".
  static std::string soundPadBtnXOn(int n);
  // Both functions insert n as it is given, so keeping it within 1 to 4 is up to the caller;
  // soundPadBtnXOff(3) gives "assets/images/soundPadBtn3Off.png". Unlike the constants above, the
  // result is a new string owned by the caller, and a string_view taken from it is valid only
  // while that string lives. Another pad would need a higher padCount next to the definition of
  // all(), not an entry in MIREL_APP_IMAGES.
  static std::string soundPadBtnXOff(int n);

  // Every path above and the eight pad button images.
  static std::vector<std::string> all();
};

}  // namespace constants
