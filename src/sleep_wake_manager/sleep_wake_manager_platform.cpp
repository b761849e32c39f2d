#include "sleep_wake_manager/sleep_wake_manager_platform.h"

#include "channels/messenger.h"
#include "sleep_wake_manager/method_channel_sleep_wake_manager.h"

namespace sleep_wake_manager {

namespace {
std::shared_ptr<SleepWakeManagerPlatform>& slot() {
  static std::shared_ptr<SleepWakeManagerPlatform> platform;
  return platform;
}
}  // namespace

SleepWakeManagerPlatform& SleepWakeManagerPlatform::instance() {
  auto& platform = slot();
  if (!platform) platform = std::make_shared<MethodChannelSleepWakeManager>(channels::platformMessenger().app());
  return *platform;
}

void SleepWakeManagerPlatform::setInstance(std::shared_ptr<SleepWakeManagerPlatform> platform) {
  slot() = std::move(platform);
}

}  // namespace sleep_wake_manager
