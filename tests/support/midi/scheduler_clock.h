#pragma once

#include <map>

#include "core/scheduler.h"
#include "sim/device/timeline.h"

namespace test_support {

// The simulated device's clock on the program's scheduler: in a service test the device
// and the editor run on one virtual loop, so advancing it moves both.
class SchedulerClock final : public sim::Clock {
 public:
  sim::Millis now() const override { return core::scheduler().now().count(); }
  TimerId after(sim::Millis delay, Task task) override {
    const TimerId id = next_++;
    timers_.emplace(id, core::scheduler().schedule(core::Duration(delay < 0 ? 0 : delay),
                                                   [this, id, task = std::move(task)] {
                                                     timers_.erase(id);
                                                     task();
                                                   }));
    return id;
  }
  void cancel(TimerId id) override { timers_.erase(id); }
  std::size_t pending() const { return timers_.size(); }
  void clear() { timers_.clear(); }

 private:
  TimerId next_ = 1;
  std::map<TimerId, core::Timer> timers_;
};

}  // namespace test_support
