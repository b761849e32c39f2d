/*
 * Checks the order and the clock of a scheduler whose time moves only as the tests drive it, so
 * timers need no real waiting. Callbacks write to local variables captured by reference, and the
 * test then compares what was gathered. They run inside advance() or one of the run calls, on the
 * calling thread.
 */
#include "core/virtual_scheduler.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace core {
namespace {

using namespace std::chrono_literals;

TEST(VirtualScheduler, PostedTasksRunInOrderBeforeTimersDueNow) {
  VirtualScheduler s;
  std::vector<std::string> order;
  // Scheduled first and due at once, yet expected last: posted tasks go ahead of due timers.
  Timer t = s.schedule(0ms, [&] { order.push_back("timer"); });
  s.post([&] { order.push_back("a"); });
  s.post([&] { order.push_back("b"); });
  s.runUntilIdle();
  EXPECT_EQ(order, (std::vector<std::string>{"a", "b", "timer"}));
}

TEST(VirtualScheduler, TimersRunAtTheirDueTimeInDueOrderAndTiesInSchedulingOrder) {
  VirtualScheduler s;
  std::vector<std::pair<std::string, long>> fired;
  // The name is copied because the parameter is gone once record() returns. The clock is read on
  // firing, so a 100 ms timer notes 100 even inside a 250 ms advance.
  auto record = [&](std::string name) { return [&, name] { fired.emplace_back(name, s.now().count()); }; };
  Timer late = s.schedule(300ms, record("late"));
  Timer first = s.schedule(100ms, record("first"));
  Timer tie = s.schedule(100ms, record("tie"));
  s.advance(250ms);
  EXPECT_EQ(fired, (std::vector<std::pair<std::string, long>>{{"first", 100}, {"tie", 100}}));
  EXPECT_EQ(s.now(), 250ms);
  s.advance(50ms);
  ASSERT_EQ(fired.size(), 3u);
  EXPECT_EQ(fired.back(), (std::pair<std::string, long>{"late", 300}));
}

TEST(VirtualScheduler, DroppedOrCancelledTimerNeverFires) {
  VirtualScheduler s;
  int fired = 0;
  { Timer dropped = s.schedule(10ms, [&] { ++fired; }); }
  Timer cancelled = s.schedule(10ms, [&] { ++fired; });
  cancelled.cancel();
  s.advance(1s);
  EXPECT_EQ(fired, 0);
  EXPECT_EQ(s.pendingTimers(), 0u);
}

TEST(VirtualScheduler, TimerScheduledFromATimerCountsFromItsOwnDueTime) {
  VirtualScheduler s;
  std::vector<long> at;
  // Lives outside the callback: a Timer local to it would be dropped on return and never fire.
  Timer inner;
  Timer outer = s.schedule(100ms, [&] {
    at.push_back(s.now().count());
    inner = s.schedule(50ms, [&] { at.push_back(s.now().count()); });
  });
  s.advance(1s);
  EXPECT_EQ(at, (std::vector<long>{100, 150}));
}

TEST(VirtualScheduler, PostFromAnotherThreadRunsOnTheLoop) {
  VirtualScheduler s;
  std::vector<int> seen;
  std::thread other([&] {
    for (int i = 0; i < 100; ++i) s.post([&seen, i] { seen.push_back(i); });
  });
  // After the join all 100 tasks are queued and only this thread touches the vector, so it needs
  // no lock.
  other.join();
  s.runUntilIdle();
  ASSERT_EQ(seen.size(), 100u);
  for (int i = 0; i < 100; ++i) EXPECT_EQ(seen[static_cast<std::size_t>(i)], i);
}

TEST(VirtualScheduler, ATurnRunsAtMostItsShareOfPostedTasksThenTheTimersDueNow) {
  VirtualScheduler s;
  std::vector<std::string> order;
  Timer due = s.schedule(0ms, [&] {
    order.push_back("timer");
    s.post([&] { order.push_back("posted by the timer"); });
  });
  Timer later = s.schedule(10ms, [&] { order.push_back("later"); });
  for (const char* name : {"a", "b", "c"}) s.post([&order, name] { order.emplace_back(name); });
  EXPECT_TRUE(s.runTurn(2));
  EXPECT_EQ(order, (std::vector<std::string>{"a", "b", "timer"}));
  // Takes c and the task the timer queued behind it; the turn that empties the queue still returns
  // true.
  EXPECT_TRUE(s.runTurn(2));
  EXPECT_EQ(order, (std::vector<std::string>{"a", "b", "timer", "c", "posted by the timer"}));
  EXPECT_FALSE(s.runTurn(2)) << "nothing left now; the later timer is not due";
  EXPECT_EQ(s.now(), 0ms);
}

TEST(VirtualScheduler, TurnsGetThroughALoopThatAnotherThreadKeepsFeeding) {
  VirtualScheduler s;
  std::atomic<bool> stop{false};
  std::thread flood([&] {
    while (!stop.load()) {
      s.post([] {});
      std::this_thread::yield();
    }
  });
  bool answered = false;
  s.post([&] { answered = true; });
  while (!answered) s.runTurn();
  // The flood must end before runUntilIdle(), which could otherwise keep finding new tasks.
  stop = true;
  flood.join();
  s.runUntilIdle();
  EXPECT_TRUE(answered);
}

TEST(VirtualScheduler, RunAllStopsAtTheLimitWhenWorkNeverRunsOut) {
  VirtualScheduler s;
  std::function<void()> again;
  Timer t;
  // Each firing schedules the next, so a timer is always pending and only the limit ends runAll().
  again = [&] { t = s.schedule(100ms, again); };
  again();
  EXPECT_FALSE(s.runAll(1s));
  EXPECT_EQ(s.now(), 1s);
}

}  // namespace
}  // namespace core
