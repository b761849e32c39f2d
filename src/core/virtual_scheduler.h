#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <utility>

#include "core/scheduler.h"

namespace core {

// A scheduler on virtual time, for tests. Time stands still until the test moves it.
//
// Rule for work due "now": posted tasks run first, in FIFO order; then timers whose
// due time has come, earliest first (ties in scheduling order), and after each timer
// the tasks it posted. A timer scheduled with a zero delay is due at once and runs in
// the same runUntilIdle() or advance(), after the tasks posted before it.
class VirtualScheduler final : public Scheduler {
 public:
  VirtualScheduler();
  ~VirtualScheduler() override;

  TimePoint now() const override;
  void post(Task task) override;
  [[nodiscard]] Timer schedule(Duration delay, Task task) override;

  // Runs every posted task and every timer due at the current time, until none is left.
  void runUntilIdle();
  // One turn of a loop that other threads keep posting to (a driver thread flooding it
  // with events), where runUntilIdle() might never return: at most `most` posted tasks,
  // in order, then the timers due at the current time (what those post waits for the
  // next turn). Whether anything ran.
  bool runTurn(std::size_t most = 256);
  // Moves time forward by `d`, running everything that comes due on the way, each at
  // its own due time.
  void advance(Duration d);
  void advanceTo(TimePoint t);
  // Advances from timer to timer until nothing is pending, or until `limit` has passed
  // (a periodic timer never runs out). Returns true when nothing is pending.
  bool runAll(Duration limit = Duration{60'000});

  std::size_t pendingTimers() const;

 private:
  struct Shared;
  bool runPostedTasks();
  bool runOneDueTimer(TimePoint upTo);

  std::shared_ptr<Shared> shared_;
};

}  // namespace core
