#pragma once

#include <array>
#include <cstdint>
#include <iosfwd>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace sleep_wake_manager {

// What the sleep/wake plug-in reports. `code` is the channel's event value.
class SleepWakeNotification {
 public:
  static const SleepWakeNotification unknown;
  static const SleepWakeNotification onSleep;  // the computer is about to sleep
  static const SleepWakeNotification onWake;   // the computer has woken up

  // The first value whose code is `code`, or none.
  static constexpr std::optional<SleepWakeNotification> from(std::int64_t code) {
    for (std::size_t i = 0; i < kNames.size(); ++i)
      if (static_cast<std::int64_t>(i) == code) return SleepWakeNotification(static_cast<std::uint8_t>(i));
    return std::nullopt;
  }
  static std::span<const SleepWakeNotification> values();

  constexpr int code() const { return index_; }
  // The value's name alone, for example "onSleep".
  constexpr std::string_view name() const { return kNames[index_]; }
  // "SleepWakeNotification." + name()
  std::string toString() const;

  friend constexpr auto operator<=>(SleepWakeNotification, SleepWakeNotification) = default;

 private:
  static constexpr std::array<std::string_view, 3> kNames{"unknown", "onSleep", "onWake"};
  constexpr explicit SleepWakeNotification(std::uint8_t index) : index_(index) {}
  std::uint8_t index_;
};

inline constexpr SleepWakeNotification SleepWakeNotification::unknown{0};
inline constexpr SleepWakeNotification SleepWakeNotification::onSleep{1};
inline constexpr SleepWakeNotification SleepWakeNotification::onWake{2};

std::ostream& operator<<(std::ostream& out, SleepWakeNotification notification);

}  // namespace sleep_wake_manager
