#pragma once

#include "core/subjects.h"
#include "sleep_wake_manager/sleep_wake_manager_platform.h"

namespace test_support {

// The sleep/wake plug-in as a test plays it: notify() is the computer going to sleep or
// waking up.
class FakeSleepWake final : public sleep_wake_manager::SleepWakeManagerPlatform {
 public:
  const core::Stream<sleep_wake_manager::SleepWakeNotification>& getNotificationEventStream() override {
    return stream_;
  }
  void notify(sleep_wake_manager::SleepWakeNotification n) { subject_.add(n); }
  bool listened() const { return subject_.hasListeners(); }

 private:
  core::EventSubject<sleep_wake_manager::SleepWakeNotification> subject_;
  core::Stream<sleep_wake_manager::SleepWakeNotification> stream_ = subject_.stream();
};

}  // namespace test_support
