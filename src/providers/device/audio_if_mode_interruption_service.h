#pragma once

#include "core/stream.h"
#include "core/subjects.h"
#include "core/subscription.h"
#include "providers/device/device_initialization_service.h"
#include "providers/device/parameter/global_setting_dump_service.h"
#include "providers/device/parameter/parameter_change_service.h"

namespace providers {

// Whether the link is interrupted because the device's USB audio interface mode has
// just changed (the device restarts its USB interface); the screen stays blocked until
// a global setting dump shows the device talking again. Reset to false, as the file
// transfer mode is, when a connection ends for good or its initialization fails. Loop
// thread only.
class AudioIfModeInterruptionService {
 public:
  AudioIfModeInterruptionService(GlobalSettingDumpService& dumps, ParameterChangeService& changes,
                                 DeviceInitializationService& initialization);
  AudioIfModeInterruptionService(const AudioIfModeInterruptionService&) = delete;
  AudioIfModeInterruptionService& operator=(const AudioIfModeInterruptionService&) = delete;

  // True from a change of the audio interface mode (the device's or the editor's) to
  // the next global setting dump.
  core::ValueStream<bool> isInterrupted() const { return isInterrupted_.stream(); }
  // The editor has just sent a new audio interface mode.
  void interrupt() { isInterrupted_.add(true); }

 private:
  core::ValueHolder<bool> isInterrupted_{false};
  core::SubscriptionBag subscriptions_;
};

}  // namespace providers
