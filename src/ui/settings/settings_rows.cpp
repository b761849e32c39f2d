/*
 * Holds the panel's rows as one ordered table and works out which option a device value stands
 * for. allRows marks each row with the models that show it, rowsOf filters by that mark, and
 * settingsRows keeps one finished list per model. shownOption is the common reading of a device
 * value, and switchTapValue builds on it to find what a click sends. Option order carries meaning:
 * it is the order on screen, and for a switch the first option is the on state.
 */
#include "ui/settings/settings_rows.h"

#include "constants/app_images.h"

namespace ui {

using constants::AppImages;
using parameter::CommonSetting;
using Kind = SettingsRowKind;

namespace {

std::string image(std::string_view path) { return std::string(path); }

// The two empty braces are the target, which becomes std::monostate, and the options.
SettingsRowEntry text(SettingsRowId id, std::string_view label) { return {id, image(label), Kind::text, {}, {}}; }

// The image travels as the only option. Its 0 is no device value, because the row has no target.
SettingsRowEntry button(SettingsRowId id, std::string_view label, std::string_view buttonImage) {
  return {id, image(label), Kind::button, {}, {{image(buttonImage), 0}}};
}

// Labels count from 1 and values from 0, so value 0 reads "CH 1" and value 15 reads "CH 16".
std::vector<SettingOption> midiChannels() {
  std::vector<SettingOption> channels;
  for (int channel = 0; channel < 16; ++channel) channels.push_back({"CH " + std::to_string(channel + 1), channel});
  return channels;
}

// Shared by monitorPoint and subOutPoint. Both use exact encoding, so a value of 3 would pick none
// of these.
const std::vector<SettingOption> kMasterFaderPoints{
    {"Pre Master Fader", 0}, {"Pre Master Fader + Comp", 1}, {"Post Master Fader", 2}};
// Replaces the default face width of 108 in both rows that offer these points.
constexpr int kMasterFaderPointWidth = 220;

// Every row either model shows, in panel order, and which models show it.
struct Entry {
  SettingsRowEntry row;
  bool onMirel;
  bool onMax;
};

// The fields are positional, so audioIfMode has to spell out std::nullopt for the width to reach
// restartsAudioInterface behind it. Options stand in display order, not in order of value:
// autoPowerOff lists 1 before 0. The table is built anew on every call, which leaves the caller
// free to take it apart.
std::vector<Entry> allRows() {
  using Id = SettingsRowId;
  return {
      {text(Id::dateTime, AppImages::dateTimeLabel), true, true},
      {text(Id::sdCard, AppImages::sdCardLabel), true, true},
      {text(Id::remainingRecTime, AppImages::remainRecTimeLabel), true, true},
      {{Id::batteryType,
        image(AppImages::batteryTypeLabel),
        Kind::toggle,
        CommonSetting::batteryType,
        {{image(AppImages::battTypeAlkaline), 0}, {image(AppImages::battTypeNiMh), 1},
         {image(AppImages::battTypeLithium), 2}}},
       true, true},
      // The device powers off after 10 hours at any value but 0, which is never.
      {{Id::autoPowerOff,
        image(AppImages::autoPowerOffLabel),
        Kind::toggle,
        CommonSetting::autoPowerOff,
        {{image(AppImages::autoPwrOff10Hour), 1}, {image(AppImages::autoPwrOffNever), 0}},
        SettingEncoding::flag},
       true, true},
      {{Id::recorderMode,
        image(AppImages::recordModeLabel),
        Kind::toggle,
        RecorderModeSetting{},
        {{image(AppImages::recModeMultiTrack), 0}, {image(AppImages::recModeMaster), 1}}},
       true, true},
      // Stereo mix at any value but 0, which is multi-track; the device then restarts
      // its USB audio interface.
      {{Id::audioIfMode,
        image(AppImages::audioIFModeLabel),
        Kind::toggle,
        CommonSetting::usbAudioIFMode,
        {{image(AppImages::audioIFModeStereoMix), 1}, {image(AppImages::audioIFModeMultiTrack), 0}},
        SettingEncoding::flag,
        std::nullopt,
        true},
       false, true},
      {{Id::usbMixMinus,
        image(AppImages::usbMixMinusLabel),
        Kind::onOff,
        CommonSetting::usbMixMinus,
        {{"on", 1}, {"off", 0}},
        SettingEncoding::flag},
       false, true},
      // The mixer follows MIDI while the value is 0.
      {{Id::mixerControlViaMidi,
        image(AppImages::mixControlMidiLabel),
        Kind::onOff,
        CommonSetting::mixerControlViaMidi,
        {{"on", 0}, {"off", 1}},
        SettingEncoding::flag},
       true, true},
      {{Id::midiOutMode,
        image(AppImages::midiOutModeLabel),
        Kind::toggle,
        CommonSetting::midiOutMode,
        {{image(AppImages::midiOutModeOut), 0}, {image(AppImages::midiOutModeThru), 1}}},
       true, true},
      {{Id::midiChannel, image(AppImages::midiChannelLabel), Kind::select, CommonSetting::midiChannel, midiChannels()},
       true, true},
      {button(Id::effectParameter, AppImages::effectParameterLabel, AppImages::editBtnOff), true, true},
      {{Id::monitorPoint, image(AppImages::monitorPointLabel), Kind::select, CommonSetting::monitorPoint,
        kMasterFaderPoints, SettingEncoding::exact, kMasterFaderPointWidth},
       false, true},
      {{Id::subOutPoint, image(AppImages::subOutPointLabel), Kind::select, CommonSetting::subOutPoint,
        kMasterFaderPoints, SettingEncoding::exact, kMasterFaderPointWidth},
       false, true},
      {button(Id::auxSendPoint, AppImages::auxSendPointLabel, AppImages::editBtnOff), true, true},
      {button(Id::midiCcMapping, AppImages::midiccmapLabel, AppImages::editBtnOff), true, true},
      {button(Id::sdCardQuickTest, AppImages::sdCardQuickTestLabel, AppImages::executeBtnOff), true, false},
      {button(Id::sdCardFullTest, AppImages::sdCardFullTestLabel, AppImages::executeBtnOff), true, false},
      {button(Id::resetAllSettings, AppImages::resetLabel, AppImages::resetBtnOff), true, true},
  };
}

// The loop keeps the temporary table alive, so its rows can be moved out instead of copied. The
// panel order is preserved.
std::vector<SettingsRowEntry> rowsOf(bool isMax) {
  std::vector<SettingsRowEntry> rows;
  for (auto& entry : allRows())
    if (isMax ? entry.onMax : entry.onMirel) rows.push_back(std::move(entry.row));
  return rows;
}

}  // namespace

// Both lists are built on the first call and last until the program ends, so a caller may keep the
// reference. A type other than mirelMax gets the Mirel rows.
const std::vector<SettingsRowEntry>& settingsRows(midi::DeviceType type) {
  static const std::vector<SettingsRowEntry> mirel = rowsOf(false);
  static const std::vector<SettingsRowEntry> max = rowsOf(true);
  return type == midi::DeviceType::mirelMax ? max : mirel;
}

// Falls back to the Mirel just as settingsRows does, which keeps the height in step with the list
// of rows.
int settingsRowHeight(midi::DeviceType type) { return type == midi::DeviceType::mirelMax ? 39 : 42; }

std::optional<std::size_t> shownOption(const SettingsRowEntry& row, int value) {
  // A flag is reduced to 0 or 1 before the search: autoPowerOff at 10 is looked up as 1 and gives
  // index 0, while an exact row at 10 looks for an option valued 10.
  const int wanted = row.encoding == SettingEncoding::flag ? (value != 0 ? 1 : 0) : value;
  for (std::size_t i = 0; i < row.options.size(); ++i)
    if (row.options[i].value == wanted) return i;
  return std::nullopt;
}

int switchTapValue(const SettingsRowEntry& row, int value) {
  // Calling front() on an empty vector is undefined, so a row without options is answered here.
  if (row.options.empty()) return 0;
  const auto shown = shownOption(row, value);
  if (!shown || row.options.size() < 2) return row.options.front().value;
  // Only the first two options take part. mixerControlViaMidi at 7 reads as 1, which is index 1,
  // so a click sends the value of option 0, here 0.
  return row.options[*shown == 0 ? 1 : 0].value;
}

// The pad number is printed as stored, counting from 0. A text or button row, which has no target,
// yields "nothing".
std::string targetName(const SettingTarget& target) {
  if (const auto* common = std::get_if<parameter::CommonSetting>(&target)) return std::string(common->name());
  if (const auto* pad = std::get_if<PadChannelSetting>(&target))
    return std::string(pad->setting.name()) + " of pad " + std::to_string(pad->pad);
  if (std::holds_alternative<RecorderModeSetting>(target)) return "recorderMode";
  return "nothing";
}

}  // namespace ui
