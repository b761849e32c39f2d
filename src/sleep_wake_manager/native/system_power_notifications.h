#pragma once

#include <functional>
#include <memory>
#include <string_view>

#include "sleep_wake_manager/native/power_notifications.h"

namespace sleep_wake_manager {

// The power notifications of the system the plug-in runs on: logind on Linux, the
// power notification calls on Windows. `log` receives diagnostic lines from any
// thread (may be empty).
std::shared_ptr<PowerNotifications> makeSystemPowerNotifications(std::function<void(std::string_view)> log);

}  // namespace sleep_wake_manager
