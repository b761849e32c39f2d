/*
 * Lists the notification values and gives them a text form; the stream operator goes through
 * toString(), so both print the same.
 */
#include "sleep_wake_manager/sleep_wake_notification.h"

#include <ostream>

namespace sleep_wake_manager {

std::span<const SleepWakeNotification> SleepWakeNotification::values() {
  // Static storage, because the returned span only points at the array.
  static constexpr std::array<SleepWakeNotification, 3> kValues{unknown, onSleep, onWake};
  return kValues;
}

std::string SleepWakeNotification::toString() const { return "SleepWakeNotification." + std::string(name()); }

std::ostream& operator<<(std::ostream& out, SleepWakeNotification notification) {
  return out << notification.toString();
}

}  // namespace sleep_wake_manager
