/*
 * Runs jobs through runJob() on an inline worker and on a real thread, and checks what their
 * listeners hear. A job reports through its JobControl and its return value; both arrive as
 * JobEvents on the virtual loop, where the fixture turns them into strings in one list. Nothing is
 * heard until the test runs that loop.
 */
#include "core/worker.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "core/virtual_scheduler.h"
#include "support/loop/stream_recorder.h"

namespace core {
namespace {

using test_support::Events;

// The result is looked at first, and progress is read only when there is none. Four characters are
// kept of the number: 0.75 prints as 0.750000 and becomes 0.75.
std::string text(const JobEvent<int>& e) {
  return e.result ? "result " + std::to_string(*e.result) : "progress " + std::to_string(*e.progress).substr(0, 4);
}

class WorkerTest : public ::testing::Test {
 protected:
  Subscription record(const Stream<JobEvent<int>>& events) {
    return events.listen([this](const JobEvent<int>& e) { seen.push_back(text(e)); }, {},
                         [this] { seen.emplace_back("done"); });
  }
  // Runs the loop until `done`, for a job on a real thread; bounded.
  bool waitFor(const std::function<bool()>& done) {
    // Real time, because the virtual clock says nothing about how far another thread has come.
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < limit) {
      loop.runUntilIdle();
      if (done()) return true;
      std::this_thread::yield();
    }
    return false;
  }

  VirtualScheduler loop;
  // Declared after the loop so that it is destroyed first, while the scheduler it refers to still
  // exists.
  ScopedScheduler use{loop};
  Events seen;
};

TEST_F(WorkerTest, InlineJobRunsOnALaterTurnAndDeliversItsProgressThenItsResult) {
  InlineWorker worker;
  bool started = false;
  auto sub = record(runJob<int>(worker, [&](JobControl& control) {
    started = true;
    control.progress(0.5);
    control.progress(0.75);  // the loop hears the latest value
    return 7;
  }));
  EXPECT_FALSE(started);
  loop.runUntilIdle();
  EXPECT_TRUE(started);
  // Both progress calls happen within one turn, before the loop can deliver either, so 0.5 is
  // replaced by 0.75.
  EXPECT_EQ(seen, (Events{"progress 0.75", "result 7", "done"}));
}

TEST_F(WorkerTest, HeldJobsWaitAndRunInTheOrderGiven) {
  InlineWorker worker;
  worker.hold();
  std::vector<int> order;
  auto first = runJob<int>(worker, [&](JobControl&) { order.push_back(1); return 1; }).listen([](const auto&) {});
  auto second = runJob<int>(worker, [&](JobControl&) { order.push_back(2); return 2; }).listen([](const auto&) {});
  loop.runUntilIdle();
  EXPECT_TRUE(order.empty());
  EXPECT_EQ(worker.waiting(), 2u);
  EXPECT_TRUE(worker.runNext());
  EXPECT_EQ(order, (std::vector<int>{1}));
  // Runs what is still waiting before it returns: the next check passes without another turn of
  // the loop.
  worker.release();
  EXPECT_EQ(order, (std::vector<int>{1, 2}));
}

TEST_F(WorkerTest, ALeavingListenerCancelsTheJobAndHearsNothingMore) {
  InlineWorker worker;
  worker.hold();
  bool cancelledSeen = false;
  auto sub = record(runJob<int>(worker, [&](JobControl& control) {
    cancelledSeen = control.cancelled();
    return 1;
  }));
  // The job is still held here. It runs on release all the same, finds itself cancelled, and its
  // result reaches nobody.
  sub.cancel();
  worker.release();
  loop.runUntilIdle();
  EXPECT_TRUE(cancelledSeen);
  EXPECT_TRUE(seen.empty());
}

TEST_F(WorkerTest, ThreadJobRunsAwayFromTheLoopAndItsEventsComeOnTheLoop) {
  ThreadWorker worker;
  const auto loopThread = std::this_thread::get_id();
  std::thread::id jobThread;
  std::promise<void> go;
  // Shared so that the job's lambda can hold a copy; a plain future can only be moved.
  auto released = go.get_future().share();
  auto sub = record(runJob<int>(worker, [&, released](JobControl& control) {
    jobThread = std::this_thread::get_id();
    released.wait();
    for (int i = 1; i <= 1000; ++i) control.progress(i / 1000.0);
    return 42;
  }));
  // Opened only now, so the listener is in place before the first progress.
  go.set_value();
  ASSERT_TRUE(waitFor([&] { return !seen.empty() && seen.back() == "done"; }));
  EXPECT_NE(jobThread, loopThread);
  // Progress comes coalesced, never after the result.
  ASSERT_GE(seen.size(), 3u);
  // Uncoalesced, 1000 progress calls with the result and the end would make 1002 entries.
  EXPECT_LT(seen.size(), 1000u);
  EXPECT_EQ(seen[seen.size() - 2], "result 42");
  for (std::size_t i = 0; i + 2 < seen.size(); ++i) EXPECT_EQ(seen[i].rfind("progress", 0), 0u) << seen[i];
}

TEST_F(WorkerTest, ThreadWorkerGoingStopsTheRunningJobAndDropsTheRest) {
  std::promise<void> running;
  std::atomic<bool> sawStop{false};
  bool laterRan = false;
  Subscription sub;  // still listening when the worker goes
  {
    ThreadWorker worker;
    sub = record(runJob<int>(worker, [&](JobControl& control) {
      running.set_value();
      while (!control.cancelled()) std::this_thread::yield();
      sawStop = true;
      return 0;
    }));
    auto later = runJob<int>(worker, [&](JobControl&) { laterRan = true; return 1; }).listen([](const auto&) {});
    // Without this wait the worker could go before the first job starts, and that job would be
    // dropped instead of stopped.
    running.get_future().wait();
  }  // waits for the running job, which sees the worker stopping
  EXPECT_TRUE(sawStop);
  EXPECT_FALSE(laterRan);
}

}  // namespace
}  // namespace core
