/*
 * Maps sleep and wake notifications to lifecycle states and publishes them. The constructor
 * subscribes onNotification to the plug-in's stream; didChangeAppLifecycleState feeds the same
 * subject, so listeners cannot tell the two sources apart.
 */
#include "providers/platform/app_life_cycle_service.h"

#include <optional>
#include <string>

#include "core/log.h"
#include "core/log_failure.h"

namespace providers {

AppLifeCycleService::AppLifeCycleService(sleep_wake_manager::SleepWakeManager sleepWakeManager)
    : sleepWakeManager_(sleepWakeManager) {
  // The callback captures this. subscriptions_ is declared last, so it is destroyed before the
  // subject that the callback adds to.
  subscriptions_.add(sleepWakeManager_.getNotificationEventStream().listen(
      [this](const sleep_wake_manager::SleepWakeNotification& notification) { onNotification(notification); },
      core::logFailure("Sleep/wake notifications")));
}

void AppLifeCycleService::onNotification(sleep_wake_manager::SleepWakeNotification notification) {
  core::log("App in " + std::string(notification.name()) + ".");
  // Stays empty for a notification other than these two, which is then logged but not published.
  std::optional<AppLifecycleState> state;
  if (notification == sleep_wake_manager::SleepWakeNotification::onSleep) state = AppLifecycleState::paused;
  if (notification == sleep_wake_manager::SleepWakeNotification::onWake) state = AppLifecycleState::resumed;
  if (state) onChangeState_.add(*state);
}

void AppLifeCycleService::didChangeAppLifecycleState(AppLifecycleState state) {
  core::log("App in " + std::string(name(state)) + ".");
  onChangeState_.add(state);
}

}  // namespace providers
