#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "models/midi/identity.h"
#include "models/parameter/parameter_type.h"

namespace ui {

// The settings panel's rows as data: one table per device model, each row with its
// label image, the kind of control, where its value lives, its options and how the
// device codes them. One binder (settings_row_binder.h) builds and wires every row
// bound to a setting; the read-only texts and the buttons are built by the panel.

enum class SettingsRowId {
  dateTime,
  sdCard,
  remainingRecTime,
  batteryType,
  autoPowerOff,
  recorderMode,
  audioIfMode,
  usbMixMinus,
  mixerControlViaMidi,
  midiOutMode,
  midiChannel,
  effectParameter,
  monitorPoint,
  subOutPoint,
  auxSendPoint,
  midiCcMapping,
  sdCardQuickTest,
  sdCardFullTest,
  resetAllSettings,
};

enum class SettingsRowKind {
  text,    // read-only text in character cells
  toggle,  // a segmented selector: one image per option
  onOff,   // a switch: options "on" and "off"
  select,  // a drop-down: one label per option
  button,  // a push button: the one option is its image
};

// How the device's value picks an option.
enum class SettingEncoding {
  exact,  // the option of the same value; none when no option has it
  flag,   // the device reads the value as a flag: 0 picks the option valued 0, any
          // other value the option valued 1
};

// Where a bound row's value lives and where a choice goes.
struct PadChannelSetting {  // one pad's setting, pads 0 to 3
  parameter::ChannelSetting setting;
  int pad = 0;
  friend bool operator==(const PadChannelSetting&, const PadChannelSetting&) = default;
};
struct RecorderModeSetting {  // the recorder mode: switched only when the device agrees
  friend bool operator==(const RecorderModeSetting&, const RecorderModeSetting&) = default;
};
using SettingTarget = std::variant<std::monostate, parameter::CommonSetting, PadChannelSetting, RecorderModeSetting>;

// One choice of a row: what shows it (an image path, a drop-down label, "on"/"off")
// and the device value it stands for.
struct SettingOption {
  std::string shown;
  int value = 0;
  friend bool operator==(const SettingOption&, const SettingOption&) = default;
};

struct SettingsRowEntry {
  SettingsRowId id;
  std::string labelImage;
  SettingsRowKind kind;
  SettingTarget target;  // std::monostate for texts and buttons
  std::vector<SettingOption> options;
  SettingEncoding encoding = SettingEncoding::exact;
  std::optional<int> width = std::nullopt;  // a drop-down's face; 108 when none
  bool restartsAudioInterface = false;  // a choice makes the device restart its USB audio interface
};

// The rows of the model's settings panel, top to bottom: 15 for a Mirel, 17 for a
// MirelMax (its MIDI clock rows are in the sound pad panel).
const std::vector<SettingsRowEntry>& settingsRows(midi::DeviceType type);
// The height of the box each row stands in: 42 on a Mirel, 39 on a MirelMax.
int settingsRowHeight(midi::DeviceType type);

// The option the device's value picks; none when it picks none (a selector then draws
// no option, a drop-down an empty face).
std::optional<std::size_t> shownOption(const SettingsRowEntry& row, int value);
// What a click on a switch sends: the value of the option it does not show (of the
// first option when it shows none).
int switchTapValue(const SettingsRowEntry& row, int value);
// A short name of where the row's value lives, for log lines ("batteryType").
std::string targetName(const SettingTarget& target);

}  // namespace ui
