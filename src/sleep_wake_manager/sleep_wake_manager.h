#pragma once

#include "core/stream.h"
#include "sleep_wake_manager/sleep_wake_manager_platform.h"
#include "sleep_wake_manager/sleep_wake_notification.h"

namespace sleep_wake_manager {

// The application's entry to the sleep/wake plug-in: a stateless facade over
// SleepWakeManagerPlatform::instance(). Use on the platform thread.
class SleepWakeManager {
 public:
  const core::Stream<SleepWakeNotification>& getNotificationEventStream() const {
    return SleepWakeManagerPlatform::instance().getNotificationEventStream();
  }
};

}  // namespace sleep_wake_manager
