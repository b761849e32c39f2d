#pragma once

#include <string>

#include "core/service_container.h"
#include "core/stream.h"
#include "core/subjects.h"
#include "core/subscription.h"
#include "providers/device/parameter/aux_pre_post_service.h"
#include "providers/device/parameter/device_date_time_service.h"
#include "providers/device/parameter/efx_param_service.h"
#include "providers/device/parameter/factory_reset_service.h"
#include "providers/device/parameter/midi_cc_mapping_service.h"
#include "providers/device/parameter/sd_card_info_service.h"
#include "providers/device/parameter/sd_card_test_service.h"
#include "ui/settings/setting_binding.h"

namespace ui {

// The services the settings panel shows and edits through, and those of the dialogs it
// opens. They outlive the panel.
struct SettingsServices {
  SettingRowServices rows;  // the rows bound to a setting
  providers::DeviceDateTimeService& dateTime;
  providers::SdCardInfoService& sdCardInfo;
  providers::SdCardTestService& sdCardTest;
  providers::FactoryResetService& factoryReset;
  providers::AuxPrePostService& auxSendPoints;
  providers::EfxParamService& effects;
  providers::MidiCCMappingService& midiCcMapping;

  // Fetched from the program's container.
  static SettingsServices of(core::ServiceContainer& services);
};

// The settings panel's state, without Qt: the texts of its read-only rows, kept up to
// date with the device's clock and SD card, and the device actions of its buttons. The
// rows bound to a setting follow their services themselves (setting_binding.h).
//
// Created, it subscribes at once; each text replays its current value and then delivers
// only changes. Destroying it cancels what it listens to; the actions it started run to
// their end. Loop thread only; the services outlive it.
class SettingsPanelState {
 public:
  explicit SettingsPanelState(const SettingsServices& services);
  SettingsPanelState(const SettingsPanelState&) = delete;
  SettingsPanelState& operator=(const SettingsPanelState&) = delete;

  // The text of a read-only row (dateTime, sdCard, remainingRecTime); an empty text
  // that never changes for any other row.
  core::ValueStream<std::string> text(SettingsRowId row) const;

  // Asks the device to test its SD card (quick or full). The device answers with its
  // question (quick) or the full test's estimate, which the main screen shows; a
  // refusal comes back as a device error, a failed request is only logged.
  void testSdCard(bool isFull);
  // Asks the device to reset all its settings; it asks the user to confirm (or says it
  // is recording) through a device error, which the main screen shows.
  void resetAllSettings();

 private:
  SettingsServices services_;
  core::ValueHolder<std::string> dateTime_;
  core::ValueHolder<std::string> sdCard_;
  core::ValueHolder<std::string> remainingRecTime_;
  core::ValueHolder<std::string> none_{std::string()};  // what any other row reads
  core::SubscriptionBag subscriptions_;  // last: cancelled before the rest goes
};

}  // namespace ui
