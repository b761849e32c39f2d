#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <utility>

namespace sim {

// Milliseconds of the device's virtual time.
using Millis = std::int64_t;

// The device's clock and its timers, on virtual time: time stands still until the
// driver moves it with advance() (tests) or advanceTo() (mirel-sim, from the wall
// clock). Not thread-safe: one thread drives it.
//
// Rule for work due "now": a task scheduled with a zero delay is due at once but runs
// only at the next advance (advance(0) is enough), never inside after(). Tasks due at
// the same time run in the order they were scheduled.
class Timeline {
 public:
  using TimerId = std::uint64_t;
  using Task = std::function<void()>;

  Millis now() const { return now_; }

  // Runs `task` at now() + delay (a negative delay counts as 0). The id cancels it.
  TimerId after(Millis delay, Task task);
  // Forgets a task that has not run yet; an unknown or spent id is ignored.
  void cancel(TimerId id);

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
