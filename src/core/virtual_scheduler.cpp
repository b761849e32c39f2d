/*
 * Runs posted tasks and timers on a clock that moves only when the caller moves it. Posted tasks
 * wait in a mutex-guarded queue; the timers and the clock have no lock, so they must stay on one
 * thread. runUntilIdle() and advanceTo() drain the queue before each timer, so what one timer
 * posts runs before the next timer fires.
 */
#include "core/virtual_scheduler.h"

#include "core/launched_runs.h"

namespace core {

struct VirtualScheduler::Shared {
  std::mutex postedMutex;  // post() may come from any thread
  std::deque<Task> posted;
  // Timers keyed by (due, sequence): earliest first, ties in scheduling order.
  std::map<std::pair<std::int64_t, std::uint64_t>, Task> timers;
  std::uint64_t sequence = 0;
  TimePoint now{0};
};

VirtualScheduler::VirtualScheduler() : shared_(std::make_shared<Shared>()) {}
// Work launched on this loop and still in flight ends with it.
VirtualScheduler::~VirtualScheduler() { launched_runs::endAll(*this); }

TimePoint VirtualScheduler::now() const { return shared_->now; }

void VirtualScheduler::post(Task task) {
  std::lock_guard lock(shared_->postedMutex);
  shared_->posted.push_back(std::move(task));
}

Timer VirtualScheduler::schedule(Duration delay, Task task) {
  if (delay.count() < 0) delay = Duration{0};
  auto key = std::make_pair((shared_->now + delay).count(), shared_->sequence++);
  shared_->timers.emplace(key, std::move(task));
  // The weak pointer lets this callback outlive the scheduler. Erasing the key of a timer that
  // already fired does nothing, because sequence numbers keep keys distinct.
  std::weak_ptr<Shared> weak = shared_;
  return Timer([weak, key] {
    if (auto s = weak.lock()) s->timers.erase(key);
  });
}

bool VirtualScheduler::runPostedTasks() {
  bool ran = false;
  for (;;) {
    Task task;
    {
      std::lock_guard lock(shared_->postedMutex);
      if (shared_->posted.empty()) return ran;
      task = std::move(shared_->posted.front());
      shared_->posted.pop_front();
    }
    ran = true;
    // Runs with the mutex released, since a task that calls post() would otherwise deadlock.
    task();
  }
}

bool VirtualScheduler::runOneDueTimer(TimePoint upTo) {
  if (shared_->timers.empty()) return false;
  auto it = shared_->timers.begin();
  if (it->first.first > upTo.count()) return false;
  TimePoint due{it->first.first};
  Task task = std::move(it->second);
  // Erased before the task runs, so the task can schedule or cancel timers freely.
  shared_->timers.erase(it);
  // With the clock at 0 and a timer due at 30, advanceTo(100) runs that task with now() at 30, not
  // 100.
  if (due > shared_->now) shared_->now = due;
  task();
  return true;
}

void VirtualScheduler::runUntilIdle() {
  for (;;) {
    runPostedTasks();
    if (!runOneDueTimer(shared_->now)) {
      // Another thread may have posted since the drain, so the queue is checked again before
      // returning.
      std::lock_guard lock(shared_->postedMutex);
      if (shared_->posted.empty()) return;
    }
  }
}

bool VirtualScheduler::runTurn(std::size_t most) {
  bool ran = false;
  for (std::size_t i = 0; i < most; ++i) {
    Task task;
    {
      std::lock_guard lock(shared_->postedMutex);
      if (shared_->posted.empty()) break;
      task = std::move(shared_->posted.front());
      shared_->posted.pop_front();
    }
    ran = true;
    task();
  }
  while (runOneDueTimer(shared_->now)) ran = true;
  return ran;
}

void VirtualScheduler::advanceTo(TimePoint t) {
  for (;;) {
    runPostedTasks();
    if (!runOneDueTimer(t)) break;
  }
  // A `t` in the past leaves the clock alone, yet work due now still runs.
  if (t > shared_->now) shared_->now = t;
  runUntilIdle();
}

void VirtualScheduler::advance(Duration d) { advanceTo(shared_->now + d); }

bool VirtualScheduler::runAll(Duration limit) {
  const TimePoint end = shared_->now + limit;
  for (;;) {
    runUntilIdle();
    if (shared_->timers.empty()) return true;
    TimePoint next{shared_->timers.begin()->first.first};
    // From 0 with a limit of 100, a timer repeating every 30 fires at 30, 60 and 90; 120 is too
    // late, so the clock stops at 100.
    if (next > end) {
      shared_->now = end;
      return false;
    }
    advanceTo(next);
  }
}

std::size_t VirtualScheduler::pendingTimers() const { return shared_->timers.size(); }

}  // namespace core
