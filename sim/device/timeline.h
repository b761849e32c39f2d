#pragma once

#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <optional>
#include <utility>

namespace sim {

// Milliseconds of the device's virtual time.
using Millis = std::int64_t;

// The time `ms` after `t` (both ≥ 0). A time beyond what Millis holds is its largest
// value, a time that never comes (a script line "+<ms>" with a huge number).
constexpr Millis laterBy(Millis t, Millis ms) {
  return ms > std::numeric_limits<Millis>::max() - t ? std::numeric_limits<Millis>::max() : t + ms;
}

// What the device's timers run on: its own Timeline, or the clock of the program it
// runs in (a service test drives the device and the editor from one virtual loop).
// Used from one thread.
class Clock {
 public:
  using TimerId = std::uint64_t;
  using Task = std::function<void()>;

  virtual ~Clock() = default;
  virtual Millis now() const = 0;
  // Runs `task` at now() + delay (a negative delay counts as 0), never inside this
  // call. The id cancels it.
  virtual TimerId after(Millis delay, Task task) = 0;
  // Forgets a task that has not run yet; an unknown or spent id is ignored.
  virtual void cancel(TimerId id) = 0;
};

// The device's own clock and its timers, on virtual time: time stands still until the
// driver moves it with advance() (tests) or advanceTo() (mirel-sim, from the wall
// clock). Not thread-safe: one thread drives it.
//
// Rule for work due "now": a task scheduled with a zero delay is due at once but runs
// only at the next advance (advance(0) is enough), never inside after(). Tasks due at
// the same time run in the order they were scheduled.
class Timeline final : public Clock {
 public:
  Millis now() const override { return now_; }
  TimerId after(Millis delay, Task task) override;
  void cancel(TimerId id) override;

  // Moves time forward by `ms` (nothing for ms ≤ 0 but running what is due), running
  // every task that comes due on the way, each at its own due time, also those that
  // the tasks themselves schedule within the span.
  void advance(Millis ms);
  // advance(t − now()); a time in the past only runs what is due.
  void advanceTo(Millis t) { advance(t - now_); }

  // When the earliest pending task is due, or none.
  std::optional<Millis> nextDue() const;
  std::size_t pending() const { return tasks_.size(); }

 private:
  Millis now_ = 0;
  TimerId nextId_ = 1;
  std::map<std::pair<Millis, TimerId>, Task> tasks_;
  std::map<TimerId, Millis> dueById_;
};

}  // namespace sim
