#include "models/parameter/parameter_type.h"

#include <ostream>

namespace parameter {

std::span<const ParameterType> ParameterType::values() {
  static constexpr std::array<ParameterType, 30> kValues{
      dateTime,        batteryType,         autoPowerOff,       mixerControlViaMidi,
      recorderMode,    soundPadAssignFileName, soundPadPlayMode, soundPadLevel,
      soundPadPlayBtn, sdCardReaderMode,    factoryReset,       keepAlive,
      midiOutMode,     midiChannel,         midiCCNumber,       soundPadMidiNote,
      error,           appVersion,          dialogYesNo,        efxParam,
      auxPrePost,      usbMixMinus,         midiClockSyncSource, midiClockSyncEnable,
      usbAudioIFMode,  monitorPoint,        subOutPoint,        sdCardQuickTest,
      sdCardFullTest,  errorRes};
  return kValues;
}

std::string ParameterType::toString() const { return "ParameterType." + std::string(name()); }

std::ostream& operator<<(std::ostream& out, ParameterType type) { return out << type.toString(); }

std::span<const DialogYesNoOption> DialogYesNoOption::values() {
  static constexpr std::array<DialogYesNoOption, 3> kValues{no, yes, others};
  return kValues;
}

std::string DialogYesNoOption::toString() const {
  return "DialogYesNoOption." + std::string(name());
}

std::ostream& operator<<(std::ostream& out, DialogYesNoOption option) {
  return out << option.toString();
}

std::span<const CommonSetting> CommonSetting::values() {
  static constexpr std::array<CommonSetting, 12> kValues{
      batteryType,    autoPowerOff,        mixerControlViaMidi, midiOutMode,
      midiChannel,    usbMixMinus,         midiClockSyncSource, usbAudioIFMode,
      monitorPoint,   subOutPoint,         sdCardQuickTest,     sdCardFullTest};
  return kValues;
}

std::string CommonSetting::toString() const { return "CommonSetting." + std::string(name()); }

std::ostream& operator<<(std::ostream& out, CommonSetting setting) {
  return out << setting.toString();
}

std::span<const ChannelSetting> ChannelSetting::values() {
  static constexpr std::array<ChannelSetting, 4> kValues{soundPadPlayMode, soundPadLevel,
                                                         soundPadPlayBtn, midiClockSyncEnable};
  return kValues;
}

std::string ChannelSetting::toString() const { return "ChannelSetting." + std::string(name()); }

std::ostream& operator<<(std::ostream& out, ChannelSetting setting) {
  return out << setting.toString();
}

std::span<const CommonCommand> CommonCommand::values() {
  static constexpr std::array<CommonCommand, 2> kValues{factoryReset, keepAlive};
  return kValues;
}

std::string CommonCommand::toString() const { return "CommonCommand." + std::string(name()); }

std::ostream& operator<<(std::ostream& out, CommonCommand command) {
  return out << command.toString();
}

namespace ParameterTypeExt {

std::string getGlobalSettingKey(ParameterType type, std::optional<int> channel) {
  std::string key = type.toString();
  if (channel) key.append("Ch").append(std::to_string(*channel));
  return key;
}

}  // namespace ParameterTypeExt

}  // namespace parameter
