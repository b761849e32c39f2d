/*
 * Runs a factory reset in two separate requests: the command itself, then the answer to the
 * question the device raises. A confirmed and acknowledged answer starts a chain that announces
 * the reset, reads the settings and sets the clock, each step waiting for the one before.
 */
#include "providers/device/parameter/factory_reset_service.h"

namespace providers {

using parameter::DialogYesNoOption;

FactoryResetService::FactoryResetService(ParameterService& parameters, DeviceDateTimeService& dateTime,
                                         DialogYesNoService& dialog)
    : parameters_(parameters), dateTime_(dateTime), dialog_(dialog) {}

core::Stream<bool> FactoryResetService::tryReset() {
  return parameters_.sendCommonCommand(parameter::CommonCommand::factoryReset);
}

core::Stream<bool> FactoryResetService::confirmReset(int errorType, bool confirmed) {
  return dialog_.sendRequest(errorType, confirmed ? DialogYesNoOption::yes : DialogYesNoOption::no)
      .switchMap([this, confirmed](bool acknowledged) -> core::Stream<bool> {
        // An acknowledged no also ends here, as false.
        if (!acknowledged || !confirmed) return core::just(false);
        // Announced before the fetch, so listeners hear of the reset even if reading the settings
        // or setting the clock then fails.
        onReset_.add(core::Unit{});
        // The device has its factory settings now: read them, and set its clock again.
        return parameters_.fetchGlobalSettingDump()
            .switchMap([this](const parameter::GlobalSettingDump&) { return dateTime_.sendNow(); })
            .map([](bool) { return true; });
      })
      .endOnError();
}

}  // namespace providers
