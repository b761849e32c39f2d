/*
 * Keeps the program's platform in a function-local static, so the platform messenger is not asked
 * for before the first call.
 */
#include "sleep_wake_manager/sleep_wake_manager_platform.h"

#include "channels/messenger.h"
#include "sleep_wake_manager/method_channel_sleep_wake_manager.h"

namespace sleep_wake_manager {

SleepWakeManagerPlatform& SleepWakeManagerPlatform::instance() {
  static MethodChannelSleepWakeManager platform(channels::platformMessenger().app());
  return platform;
}

}  // namespace sleep_wake_manager
