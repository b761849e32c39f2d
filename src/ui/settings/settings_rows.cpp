/*
 * Holds the settings panel's rows for both models in one table and answers what a device value
 * means to a row. A bound row takes its options, encoding and restart flag from the setting table,
 * so this table adds label, control, images and width. settingsRows() filters the table into one
 * list per model and hands out references. shownOption(), switchTapValue() and targetName() work
 * from their arguments alone: the device's current value is passed in and not kept in a row.
 */
#include "ui/settings/settings_rows.h"

#include <algorithm>
#include <cctype>

#include "constants/app_images.h"
#include "models/parameter/setting_table.h"

namespace ui {

using constants::AppImages;
using parameter::CommonSetting;
using Kind = SettingsRowKind;

namespace {

std::string image(std::string_view path) { return std::string(path); }

SettingsRowEntry text(SettingsRowId id, std::string_view label) { return {id, image(label), Kind::text, {}, {}}; }

SettingsRowEntry button(SettingsRowId id, std::string_view label, std::string_view buttonImage) {
  return {id, image(label), Kind::button, {}, {{image(buttonImage), 0}}};
}

// The parameter a bound row's value is.
parameter::ParameterType typeOf(const SettingTarget& target) {
  if (const auto* common = std::get_if<CommonSetting>(&target)) return common->parameterType();
  if (const auto* pad = std::get_if<PadChannelSetting>(&target)) return pad->setting.parameterType();
  // RecorderModeSetting ends here, and so does an empty target: bound() called with std::monostate
  // would get the recorder mode's options.
  return parameter::ParameterType::recorderMode;
}

// A row bound to a setting: its options are the setting table's, in its order, shown as
// `images` (a selector: one per option), as their labels (a drop-down) or as "on" and
// "off" (a switch); the encoding and whether a choice restarts the audio interface are
// the table's too.
SettingsRowEntry bound(SettingsRowId id, std::string_view label, Kind kind, SettingTarget target,
                       std::vector<std::string_view> images = {}, std::optional<int> width = std::nullopt) {
  // Dereferenced at once, so a row can be bound only to a parameter that the setting table
  // defines.
  const parameter::SettingDefinition& setting = *parameter::findSettingDefinition(typeOf(target));
  std::vector<SettingOption> options;
  for (std::size_t i = 0; i < setting.options.size(); ++i) {
    const parameter::SettingOption& option = setting.options[i];
    // Images pair with options by position: the first battery image shows the table's first
    // battery option. One image too few makes at() throw std::out_of_range while the list is
    // built; one too many is ignored.
    std::string shown = kind == Kind::toggle ? image(images.at(i)) : std::string(option.label);
    // A switch's faces are named "on" and "off".
    if (kind == Kind::onOff)
      std::transform(shown.begin(), shown.end(), shown.begin(), [](char c) { return static_cast<char>(std::tolower(c)); });
    options.push_back({std::move(shown), option.value});
  }
  // Filled by position, so the order here must follow the fields of SettingsRowEntry.
  return {id,
          image(label),
          kind,
          target,
          std::move(options),
          setting.coding == parameter::ValueCoding::flag ? SettingEncoding::flag : SettingEncoding::exact,
          width,
          setting.restartsAudioInterface};
}

constexpr int kMasterFaderPointWidth = 220;

// Every row either model shows, in panel order, and which models show it.
struct Entry {
  SettingsRowEntry row;
  bool onMirel;
  bool onMax;
};

// The order here is the order on the panel. Thirteen rows are on both models, two on the Mirel
// only and four on the MirelMax only, which gives 13 + 2 = 15 and 13 + 4 = 17.
std::vector<Entry> allRows() {
  using Id = SettingsRowId;
  return {
      {text(Id::dateTime, AppImages::dateTimeLabel), true, true},
      {text(Id::sdCard, AppImages::sdCardLabel), true, true},
      {text(Id::remainingRecTime, AppImages::remainRecTimeLabel), true, true},
      {bound(Id::batteryType, AppImages::batteryTypeLabel, Kind::toggle, CommonSetting::batteryType,
             {AppImages::battTypeAlkaline, AppImages::battTypeNiMh, AppImages::battTypeLithium}),
       true, true},
      {bound(Id::autoPowerOff, AppImages::autoPowerOffLabel, Kind::toggle, CommonSetting::autoPowerOff,
             {AppImages::autoPwrOff10Hour, AppImages::autoPwrOffNever}),
       true, true},
      {bound(Id::recorderMode, AppImages::recordModeLabel, Kind::toggle, RecorderModeSetting{},
             {AppImages::recModeMultiTrack, AppImages::recModeMaster}),
       true, true},
      {bound(Id::audioIfMode, AppImages::audioIFModeLabel, Kind::toggle, CommonSetting::usbAudioIFMode,
             {AppImages::audioIFModeStereoMix, AppImages::audioIFModeMultiTrack}),
       false, true},
      {bound(Id::usbMixMinus, AppImages::usbMixMinusLabel, Kind::onOff, CommonSetting::usbMixMinus), false, true},
      {bound(Id::mixerControlViaMidi, AppImages::mixControlMidiLabel, Kind::onOff, CommonSetting::mixerControlViaMidi),
       true, true},
      {bound(Id::midiOutMode, AppImages::midiOutModeLabel, Kind::toggle, CommonSetting::midiOutMode,
             {AppImages::midiOutModeOut, AppImages::midiOutModeThru}),
       true, true},
      {bound(Id::midiChannel, AppImages::midiChannelLabel, Kind::select, CommonSetting::midiChannel), true, true},
      {button(Id::effectParameter, AppImages::effectParameterLabel, AppImages::editBtnOff), true, true},
      {bound(Id::monitorPoint, AppImages::monitorPointLabel, Kind::select, CommonSetting::monitorPoint, {},
             kMasterFaderPointWidth),
       false, true},
      {bound(Id::subOutPoint, AppImages::subOutPointLabel, Kind::select, CommonSetting::subOutPoint, {},
             kMasterFaderPointWidth),
       false, true},
      {button(Id::auxSendPoint, AppImages::auxSendPointLabel, AppImages::editBtnOff), true, true},
      {button(Id::midiCcMapping, AppImages::midiccmapLabel, AppImages::editBtnOff), true, true},
      {button(Id::sdCardQuickTest, AppImages::sdCardQuickTestLabel, AppImages::executeBtnOff), true, false},
      {button(Id::sdCardFullTest, AppImages::sdCardFullTestLabel, AppImages::executeBtnOff), true, false},
      {button(Id::resetAllSettings, AppImages::resetLabel, AppImages::resetBtnOff), true, true},
  };
}

std::vector<SettingsRowEntry> rowsOf(bool isMax) {
  std::vector<SettingsRowEntry> rows;
  // allRows() returns a fresh list that lives until the loop ends, so its rows can be moved out
  // instead of copied.
  for (auto& entry : allRows())
    if (isMax ? entry.onMax : entry.onMirel) rows.push_back(std::move(entry.row));
  return rows;
}

}  // namespace

const std::vector<SettingsRowEntry>& settingsRows(midi::DeviceType type) {
  // Both lists are built on the first call, whichever model asks, and stay unchanged until the
  // program ends, so a reference to a row stays good. A type other than mirelMax gets the Mirel's
  // list.
  static const std::vector<SettingsRowEntry> mirel = rowsOf(false);
  static const std::vector<SettingsRowEntry> max = rowsOf(true);
  return type == midi::DeviceType::mirelMax ? max : mirel;
}

int settingsRowHeight(midi::DeviceType type) { return type == midi::DeviceType::mirelMax ? 39 : 42; }

std::optional<std::size_t> shownOption(const SettingsRowEntry& row, int value) {
  // A flag value of 5 becomes 1 and picks the option valued 1; with exact encoding 5 stays 5 and
  // picks nothing unless an option has that value.
  const int wanted = row.encoding == SettingEncoding::flag ? (value != 0 ? 1 : 0) : value;
  for (std::size_t i = 0; i < row.options.size(); ++i)
    if (row.options[i].value == wanted) return i;
  return std::nullopt;
}

// With options valued 0 and 1, a value of 0 shows the first and sends 1. A value that matches no
// option sends the first option's, and a row without options gives 0.
int switchTapValue(const SettingsRowEntry& row, int value) {
  if (row.options.empty()) return 0;
  const auto shown = shownOption(row, value);
  if (!shown || row.options.size() < 2) return row.options.front().value;
  return row.options[*shown == 0 ? 1 : 0].value;
}

// A pad is named by its stored number, counted from 0, so a setting of the first pad ends in "of
// pad 0".
std::string targetName(const SettingTarget& target) {
  if (const auto* common = std::get_if<parameter::CommonSetting>(&target)) return std::string(common->name());
  if (const auto* pad = std::get_if<PadChannelSetting>(&target))
    return std::string(pad->setting.name()) + " of pad " + std::to_string(pad->pad);
  if (std::holds_alternative<RecorderModeSetting>(target)) return "recorderMode";
  return "nothing";
}

}  // namespace ui
