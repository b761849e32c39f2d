#pragma once

// What the editor's client (method_channel_sleep_wake_manager.h) and the sleep/wake
// plug-in (native/vigil.h) both say on the plug-in's channel. Standard library only:
// the plug-in includes it too.

#include <cstdint>

namespace sleep_wake_manager {

inline constexpr char kNotificationEventChannel[] = "sleep_wake_manager/notification_event";

// The events of kNotificationEventChannel.
inline constexpr std::int32_t kEventSleep = 1;  // the computer is about to sleep
inline constexpr std::int32_t kEventWake = 2;   // the computer has woken up

}  // namespace sleep_wake_manager
