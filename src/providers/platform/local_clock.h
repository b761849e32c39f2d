#pragma once

#include <iosfwd>
#include <string>

namespace providers {

// A date and time of the computer's local clock, to the millisecond.
struct LocalDateTime {
  int year = 2000;
  int month = 1;  // 1–12
  int day = 1;    // 1–31
  int hour = 0;   // 0–23
  int minute = 0;
  int second = 0;
  int millisecond = 0;

  // "yyyy / MM / dd     HH:mm:ss", as the settings panel shows the device clock.
  std::string toDisplayText() const;
  friend bool operator==(const LocalDateTime&, const LocalDateTime&) = default;
};

std::ostream& operator<<(std::ostream& out, const LocalDateTime& t);

// The computer's local clock. The program reads the system clock in the local time
// zone; tests run a clock on virtual time.
class LocalClock {
 public:
  virtual ~LocalClock() = default;
  virtual LocalDateTime now() const = 0;
};

class SystemLocalClock final : public LocalClock {
 public:
  LocalDateTime now() const override;
};

}  // namespace providers
