/*
 * Reads the system clock in the local time zone and formats such a time as fixed-width text.
 */
#include "providers/platform/local_clock.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <ostream>

namespace providers {

std::string LocalDateTime::toDisplayText() const {
  char text[48];
  std::snprintf(text, sizeof text, "%04d / %02d / %02d     %02d:%02d:%02d", year, month, day, hour, minute, second);
  return text;
}

std::ostream& operator<<(std::ostream& out, const LocalDateTime& t) { return out << t.toDisplayText(); }

LocalDateTime SystemLocalClock::now() const {
  // One reading feeds both the calendar fields and the milliseconds; two could fall on either side
  // of a second boundary.
  const auto now = std::chrono::system_clock::now();
  const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  std::tm local{};
#ifdef _WIN32
  // The Windows and POSIX functions take these arguments in opposite order.
  localtime_s(&local, &seconds);
#else
  localtime_r(&seconds, &local);
#endif
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
  // std::tm counts years from 1900 and months from 0, so 125 and 0 become 2025 and 1.
  return LocalDateTime{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                       local.tm_min,         local.tm_sec,       static_cast<int>(ms)};
}

}  // namespace providers
