/*
 * Connects settings rows to the device: settingValue() picks the stream a row shows, and
 * sendSetting() carries the user's choice back. Both choose by the type held in the target. Values
 * are read straight from the parameter and recorder mode services, while edits go through the edit
 * history.
 */
#include "ui/settings/setting_binding.h"

#include "core/launch.h"
#include "core/log_failure.h"

namespace ui {

SettingRowServices SettingRowServices::of(core::ServiceContainer& services) {
  // The order must match the struct's fields, which are references bound by position.
  return SettingRowServices{services.get<providers::ParameterService>(), services.get<providers::RecorderModeService>(),
                            services.get<providers::AudioIfModeInterruptionService>(),
                            services.get<providers::DeviceInitializationService>(),
                            services.get<providers::EditHistoryService>()};
}

core::Stream<int> settingValue(const SettingRowServices& services, const SettingTarget& target) {
  if (const auto* common = std::get_if<parameter::CommonSetting>(&target))
    return services.parameters.getCommonSetting(*common);
  if (const auto* pad = std::get_if<PadChannelSetting>(&target))
    return services.parameters.getChannelSetting(pad->setting, pad->pad);
  if (std::holds_alternative<RecorderModeSetting>(target)) return services.recorderMode.recorderMode();
  // A target without a device setting gets a stream that delivers nothing, so callers can listen
  // without a special case.
  return core::Stream<int>::never();
}

void sendSetting(const SettingRowServices& services, const SettingTarget& target, int value) {
  const std::string what = "Sending " + targetName(target);
  if (const auto* common = std::get_if<parameter::CommonSetting>(&target)) {
    core::launchLogged(services.history.updateCommonSetting(*common, value), what);
  } else if (const auto* pad = std::get_if<PadChannelSetting>(&target)) {
    core::launchLogged(services.history.updateChannelSetting(pad->setting, pad->pad, value), what);
  } else if (std::holds_alternative<RecorderModeSetting>(target)) {
    core::launchLogged(services.history.sendRecorderMode(value), what);
  }
}

void sendSetting(const SettingRowServices& services, const SettingsRowEntry& row, int value) {
  sendSetting(services, row.target, value);
  // Comes after the send has been started, not after it has finished, as launching does not wait.
  if (row.restartsAudioInterface) services.interruption.interrupt();
}

}  // namespace ui
