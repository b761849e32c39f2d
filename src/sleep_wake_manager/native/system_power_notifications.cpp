/*
 * Chooses the power notification backend at compile time, Windows under _WIN32 and logind
 * otherwise, and returns it behind the shared interface.
 */
#include "sleep_wake_manager/native/system_power_notifications.h"

#include <utility>

#if defined(_WIN32)
#include "sleep_wake_manager/native/backends/windows/windows_power_notifications.h"
#else
#include "sleep_wake_manager/native/backends/logind/logind_power_notifications.h"
#endif

namespace sleep_wake_manager {

std::shared_ptr<PowerNotifications> makeSystemPowerNotifications(std::function<void(std::string_view)> log) {
#if defined(_WIN32)
  static_cast<void>(log);
  return std::make_shared<WindowsPowerNotifications>();
#else
  LogindOptions options;
  // Called from each session's bus thread too, so it must be thread-safe; an empty function just
  // drops the lines.
  options.log = std::move(log);
  return std::make_shared<LogindPowerNotifications>(std::move(options));
#endif
}

}  // namespace sleep_wake_manager
