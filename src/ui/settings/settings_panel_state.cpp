/*
 * Keeps one text per read-only row, filled from the services' current values at construction and
 * then rewritten by two subscriptions. Both listeners format the whole text again and compare it
 * with the one held, so a report that changes nothing visible is not passed on. The two device
 * actions start a request, hand it to the logger and return without waiting for the outcome.
 */
#include "ui/settings/settings_panel_state.h"

#include "core/log_failure.h"
#include "ui/settings/settings_model.h"

namespace ui {

using core::logFailure;

namespace {
// The clock's text changes every second, the card's seldom: only a change is shown.
void showIfChanged(core::ValueHolder<std::string>& holder, std::string text) {
  if (holder.value() != text) holder.add(std::move(text));
}
}  // namespace

SettingsServices SettingsServices::of(core::ServiceContainer& services) {
  // The initializers are positional and have to follow the member order of SettingsServices.
  return SettingsServices{SettingRowServices::of(services),
                          services.get<providers::DeviceDateTimeService>(),
                          services.get<providers::SdCardInfoService>(),
                          services.get<providers::SdCardTestService>(),
                          services.get<providers::FactoryResetService>(),
                          services.get<providers::AuxPrePostService>(),
                          services.get<providers::EfxParamService>(),
                          services.get<providers::MidiCCMappingService>()};
}

// The texts are computed before the subscriptions start, so each holder has a real value by the
// time a listener runs or text() is read.
SettingsPanelState::SettingsPanelState(const SettingsServices& services)
    : services_(services),
      dateTime_(dateTimeText(services.dateTime.dateTime().value())),
      sdCard_(sdCardText(services.sdCardInfo.sdCardInfo().value())),
      remainingRecTime_(remainingRecTimeText(services.sdCardInfo.sdCardInfo().value())) {
  subscriptions_.add(services_.dateTime.dateTime().listen(
      [this](const std::optional<providers::LocalDateTime>& time) { showIfChanged(dateTime_, dateTimeText(time)); },
      logFailure("Following the device's clock")));
  // One card report feeds two rows. Each text is compared separately, so a change in the remaining
  // time alone leaves the capacity row untouched.
  subscriptions_.add(services_.sdCardInfo.sdCardInfo().listen(
      [this](const std::optional<providers::SdCardInfo>& info) {
        showIfChanged(sdCard_, sdCardText(info));
        showIfChanged(remainingRecTime_, remainingRecTimeText(info));
      },
      logFailure("Following the SD card")));
}

core::ValueStream<std::string> SettingsPanelState::text(SettingsRowId row) const {
  switch (row) {
    case SettingsRowId::dateTime:
      return dateTime_.stream();
    case SettingsRowId::sdCard:
      return sdCard_.stream();
    case SettingsRowId::remainingRecTime:
      return remainingRecTime_.stream();
    default:
      return none_.stream();
  }
}

void SettingsPanelState::testSdCard(bool isFull) {
  core::launchLogged(services_.sdCardTest.tryTest(isFull), isFull ? "Asking for the SD card full test"
                                                                   : "Asking for the SD card quick test");
}

void SettingsPanelState::resetAllSettings() {
  core::launchLogged(services_.factoryReset.tryReset(), "Asking to reset all settings");
}

}  // namespace ui
