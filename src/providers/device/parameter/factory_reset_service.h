#pragma once

#include "core/stream.h"
#include "core/subjects.h"
#include "providers/device/parameter/device_date_time_service.h"
#include "providers/device/parameter/dialog_yes_no_service.h"
#include "providers/device/parameter/parameter_service.h"

namespace providers {

// Resets all the device's settings: the command, then the answer to the device's
// confirmation question. Holds no state. Loop thread only.
class FactoryResetService {
 public:
  FactoryResetService(ParameterService& parameters, DeviceDateTimeService& dateTime, DialogYesNoService& dialog);
  FactoryResetService(const FactoryResetService&) = delete;
  FactoryResetService& operator=(const FactoryResetService&) = delete;

  // A request: the device's acknowledgement of the reset command. The device then asks
  // for confirmation (question 3) or reports why it cannot reset now.
  core::Stream<bool> tryReset();

  // A request: answers the question `errorType` with yes (`confirmed`) or no. True only
  // when the reset was confirmed and acknowledged and then the settings were read again
  // and the device clock set (whatever the device answers to the clock); false for a
  // refused answer or a no, without anything further. The first error of any step ends
  // it with that one error.
  core::Stream<bool> confirmReset(int errorType, bool confirmed);

  // Each reset the device confirmed: it holds its factory settings from then on (told
  // as soon as it acknowledges, before the settings are read again).
  core::Stream<core::Unit> onReset() const { return onReset_.stream(); }

 private:
  ParameterService& parameters_;
  DeviceDateTimeService& dateTime_;
  DialogYesNoService& dialog_;
  core::EventSubject<core::Unit> onReset_;
};

}  // namespace providers
