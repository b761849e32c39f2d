#pragma once

#include "core/service_container.h"
#include "core/stream.h"
#include "providers/device/audio_if_mode_interruption_service.h"
#include "providers/device/device_initialization_service.h"
#include "providers/device/parameter/parameter_service.h"
#include "providers/device/parameter/recorder_mode_service.h"
#include "providers/history/edit_history_service.h"
#include "ui/settings/settings_rows.h"

namespace ui {

// What a row bound to a device setting reads and where its choices go, without Qt.

// The services a bound row reads and calls; they outlive the rows.
struct SettingRowServices {
  providers::ParameterService& parameters;
  providers::RecorderModeService& recorderMode;
  providers::AudioIfModeInterruptionService& interruption;
  providers::DeviceInitializationService& initialization;  // open menus close when the device goes
  providers::EditHistoryService& history;                   // the edits go through it, to be undone

  // Fetched from the program's container.
  static SettingRowServices of(core::ServiceContainer& services);
};

// The device's value for `target` now, then each new one (repeats included); 0 while
// the device has not told it. Nothing for std::monostate.
core::Stream<int> settingValue(const SettingRowServices& services, const SettingTarget& target);

// Sends the user's choice of `value` for `target`, started now and not waited for: a
// setting is stored at once and sent; the recorder mode is asked of the device and
// shown once it agrees. A failure is logged. Nothing for std::monostate.
void sendSetting(const SettingRowServices& services, const SettingTarget& target, int value);
// The same for a settings row; after a row that restarts the audio interface the screen
// stays blocked until the device is back.
void sendSetting(const SettingRowServices& services, const SettingsRowEntry& row, int value);

}  // namespace ui
