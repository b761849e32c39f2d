/*
 * Adds the scheduler's elapsed time to a fixed start and splits the sum into calendar fields.
 * Nothing is stored between calls, so the reading changes only when virtual time or the installed
 * scheduler does.
 */
#pragma once

#include <chrono>

#include "core/scheduler.h"
#include "providers/platform/local_clock.h"

namespace test_support {

// The computer's local clock on the test's virtual time: `start` when the loop's
// clock reads 0, moving with it.
class VirtualLocalClock final : public providers::LocalClock {
 public:
  static constexpr providers::LocalDateTime kDefaultStart{2026, 12, 15, 10, 30, 0, 0};

  explicit VirtualLocalClock(providers::LocalDateTime start = kDefaultStart) : start_(start) {}

  providers::LocalDateTime now() const override {
    using namespace std::chrono;
    // sys_days serves as plain calendar arithmetic without a time zone, so no hour is skipped or
    // repeated. Carries work by themselves: a start of 31 December 23:59:59.000 plus 1500 ms reads
    // 1 January 00:00:00.500 of the next year.
    const sys_days day = year(start_.year) / month(static_cast<unsigned>(start_.month)) / start_.day;
    const auto t = day + hours(start_.hour) + minutes(start_.minute) + seconds(start_.second) +
                   milliseconds(start_.millisecond) + core::scheduler().now();
    const auto date = year_month_day(floor<days>(t));
    // What is left after the whole days, cut to milliseconds, so subseconds() counts 0 to 999.
    const hh_mm_ss time(floor<milliseconds>(t - floor<days>(t)));
    return providers::LocalDateTime{static_cast<int>(date.year()), static_cast<int>(static_cast<unsigned>(date.month())),
                                    static_cast<int>(static_cast<unsigned>(date.day())), static_cast<int>(time.hours().count()),
                                    static_cast<int>(time.minutes().count()), static_cast<int>(time.seconds().count()),
                                    static_cast<int>(time.subseconds().count())};
  }

 private:
  providers::LocalDateTime start_;
};

}  // namespace test_support
