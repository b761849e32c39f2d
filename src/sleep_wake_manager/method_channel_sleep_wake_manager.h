#pragma once

#include <optional>

#include "channels/event_channel.h"
#include "channels/messenger.h"
#include "sleep_wake_manager/channel_names.h"
#include "sleep_wake_manager/sleep_wake_manager_platform.h"

namespace sleep_wake_manager {

// The sleep/wake plug-in over its event channel: an integer event is the
// SleepWakeNotification with that code, or unknown; any other event is unknown.
class MethodChannelSleepWakeManager final : public SleepWakeManagerPlatform {
 public:
  explicit MethodChannelSleepWakeManager(channels::BinaryMessenger messenger);

  const core::Stream<SleepWakeNotification>& getNotificationEventStream() override;

 private:
  channels::EventChannel notificationEvent_;
  std::optional<core::Stream<SleepWakeNotification>> notificationStream_;
};

}  // namespace sleep_wake_manager
