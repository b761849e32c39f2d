#pragma once

#include "core/stream.h"
#include "sleep_wake_manager/sleep_wake_manager_platform.h"
#include "sleep_wake_manager/sleep_wake_notification.h"

namespace sleep_wake_manager {

// The application's entry to the sleep/wake plug-in: a stateless facade over its
// platform (the program's: SleepWakeManagerPlatform::instance(); a test's: a fake),
// which must outlive it. Use on the platform thread.
class SleepWakeManager {
 public:
  SleepWakeManager() : platform_(&SleepWakeManagerPlatform::instance()) {}
  explicit SleepWakeManager(SleepWakeManagerPlatform& platform) : platform_(&platform) {}

  const core::Stream<SleepWakeNotification>& getNotificationEventStream() const {
    return platform_->getNotificationEventStream();
  }

 private:
  SleepWakeManagerPlatform* platform_;
};

}  // namespace sleep_wake_manager
