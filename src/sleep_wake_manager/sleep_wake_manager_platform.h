#pragma once

#include <memory>

#include "core/stream.h"
#include "sleep_wake_manager/sleep_wake_notification.h"

namespace sleep_wake_manager {

// What the application can ask of the sleep/wake plug-in. Use on the platform thread.
class SleepWakeManagerPlatform {
 public:
  virtual ~SleepWakeManagerPlatform() = default;

  // Sleep and wake, one broadcast stream for the whole run (the same object every
  // call). The plug-in is listened to while the stream has listeners.
  virtual const core::Stream<SleepWakeNotification>& getNotificationEventStream() = 0;

  // The program's instance: a MethodChannelSleepWakeManager on the program's
  // messenger, created on first use and kept for the run. Tests give the facade their
  // own platform instead.
  static SleepWakeManagerPlatform& instance();
};

}  // namespace sleep_wake_manager
