#pragma once

#include <array>
#include <string_view>

#include "code_table/code_table.h"
#include "sleep_wake_manager/channel_names.h"

namespace sleep_wake_manager {

// What the sleep/wake plug-in reports. `code` is the channel's event value.
class SleepWakeNotification : public code_table::Enumeration<SleepWakeNotification> {
 public:
  static constexpr std::string_view kTypeName = "SleepWakeNotification";
  static constexpr std::array<code_table::Row, 3> kRows{{
      {"unknown", 0},
      {"onSleep", kEventSleep},
      {"onWake", kEventWake},
  }};

  static const SleepWakeNotification unknown;
  static const SleepWakeNotification onSleep;  // the computer is about to sleep
  static const SleepWakeNotification onWake;   // the computer has woken up
};

inline constexpr SleepWakeNotification SleepWakeNotification::unknown = named("unknown");
inline constexpr SleepWakeNotification SleepWakeNotification::onSleep = named("onSleep");
inline constexpr SleepWakeNotification SleepWakeNotification::onWake = named("onWake");

}  // namespace sleep_wake_manager
