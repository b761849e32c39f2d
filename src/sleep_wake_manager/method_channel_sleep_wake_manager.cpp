/*
 * Turns the events of the plug-in's channel into SleepWakeNotification values, through one stream
 * that is built at the first request and then handed to every caller.
 */
#include "sleep_wake_manager/method_channel_sleep_wake_manager.h"

namespace sleep_wake_manager {

MethodChannelSleepWakeManager::MethodChannelSleepWakeManager(channels::BinaryMessenger messenger)
    : notificationEvent_(std::move(messenger), kNotificationEventChannel) {}

const core::Stream<SleepWakeNotification>& MethodChannelSleepWakeManager::getNotificationEventStream() {
  // Kept in the member because callers receive a reference to it.
  if (!notificationStream_) {
    notificationStream_ = notificationEvent_.receiveBroadcastStream().map([](const channels::Value& event) {
      auto code = event.asInteger();
      if (!code) return SleepWakeNotification::unknown;
      return SleepWakeNotification::from(*code).value_or(SleepWakeNotification::unknown);
    });
  }
  return *notificationStream_;
}

}  // namespace sleep_wake_manager
