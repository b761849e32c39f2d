#pragma once

#include "core/stream.h"
#include "core/subjects.h"
#include "core/subscription.h"
#include "providers/platform/app_lifecycle_state.h"
#include "sleep_wake_manager/sleep_wake_manager.h"

namespace providers {

// Turns the sleep/wake plug-in's notifications into lifecycle states: paused when
// the computer is about to sleep, resumed when it has woken. The device connection
// closes the device's ports on paused and looks for the device again on resumed.
//
// Loop thread only. Listens to the plug-in from construction for its whole life.
class AppLifeCycleService {
 public:
  explicit AppLifeCycleService(sleep_wake_manager::SleepWakeManager sleepWakeManager = {});
  AppLifeCycleService(const AppLifeCycleService&) = delete;
  AppLifeCycleService& operator=(const AppLifeCycleService&) = delete;

  // The lifecycle states from now on (no replay).
  core::Stream<AppLifecycleState> onChangeState() const { return onChangeState_.stream(); }

  // The entry for the UI toolkit's own lifecycle callback: logs the state and
  // publishes it. The program does not register it, so only sleep and wake publish.
  void didChangeAppLifecycleState(AppLifecycleState state);

 private:
  void onNotification(sleep_wake_manager::SleepWakeNotification notification);

  sleep_wake_manager::SleepWakeManager sleepWakeManager_;
  core::EventSubject<AppLifecycleState> onChangeState_;
  core::SubscriptionBag subscriptions_;
};

}  // namespace providers
