/*
 * Checks the scheduler that runs tasks and timers on Qt's event loop. Each test queues its work
 * first, then runs the loop until a task ends it with code 0, and compares what ran and in which
 * order. The tests cover posting from another thread, nested loops, fairness towards Qt's own
 * events, and timers that are cancelled, chained or outlived by their scheduler's end.
 */
#include "qt_loop/qt_scheduler.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <algorithm>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace qt_loop {
namespace {

using namespace std::chrono_literals;

class QtSchedulerTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Static because QCoreApplication keeps referring to argc and argv for as long as it exists.
    static int argc = 1;
    static char name[] = "qt_scheduler_test";
    static char* argv[] = {name, nullptr};
    // Qt allows one application object per process, so an existing one is reused.
    if (QCoreApplication::instance() == nullptr) new QCoreApplication(argc, argv);
  }
  // Runs the loop until `quit` is posted (or a generous safety limit passes).
  void runUntilQuit() {
    // Ends a stuck loop with code 1, which the check below reports. With loop as its context, the
    // timer is dropped when the fixture goes and cannot fire into a later test.
    QTimer::singleShot(10'000, &loop, [this] { loop.exit(1); });
    ASSERT_EQ(loop.exec(), 0) << "the loop did not finish";
  }

  QEventLoop loop;
  QtScheduler scheduler{QCoreApplication::instance()};
};

TEST_F(QtSchedulerTest, PostedTasksRunInOrderOnTheLoopThreadAlsoFromAnotherThread) {
  const auto loopThread = std::this_thread::get_id();
  std::vector<int> seen;
  std::vector<bool> onLoopThread;
  std::thread other([&] {
    for (int i = 0; i < 50; ++i)
      scheduler.post([&, i] {
        seen.push_back(i);
        onLoopThread.push_back(std::this_thread::get_id() == loopThread);
      });
    // Posted last from the same thread, so it also relies on the order being kept: ending the loop
    // early would leave fewer than 50 entries.
    scheduler.post([&] { loop.exit(0); });
  });
  // The thread is finished before the loop starts, so the tasks are all waiting in the queue and
  // the vectors are touched by the loop thread alone.
  other.join();
  runUntilQuit();
  ASSERT_EQ(seen.size(), 50u);
  for (int i = 0; i < 50; ++i) EXPECT_EQ(seen[static_cast<std::size_t>(i)], i);
  EXPECT_EQ(std::count(onLoopThread.begin(), onLoopThread.end(), false), 0);
}

// A modal dialog: a task that runs an event loop of its own until a task posted
// after it ends that loop.
TEST_F(QtSchedulerTest, ATaskRunningItsOwnLoopHasTheTasksAfterItRunInOrder) {
  std::vector<int> order;
  QEventLoop* dialog = nullptr;
  scheduler.post([&] {
    order.push_back(1);
    QEventLoop modal;
    dialog = &modal;
    // Blocks inside the first task. Tasks 2 and 3 can run only from this inner loop, and task 3
    // ends it, which is why 4 comes last.
    modal.exec();
    // The inner loop is about to be destroyed, so the safety timer below must no longer find it.
    dialog = nullptr;
    order.push_back(4);
    loop.exit(0);
  });
  scheduler.post([&] { order.push_back(2); });
  scheduler.post([&] {
    order.push_back(3);
    if (dialog != nullptr) dialog->exit(0);
  });
  // Should the tasks after it never run, the dialog must still end for the test to.
  QTimer::singleShot(10'000, &loop, [&] {
    if (dialog != nullptr) dialog->exit(1);
  });
  runUntilQuit();
  EXPECT_EQ(order, (std::vector<int>{1, 2, 3, 4}));
}

// Many tasks at once, and tasks that post more, do not keep Qt's own events waiting.
TEST_F(QtSchedulerTest, ALongRunOfTasksLetsQtsOwnEventsThrough) {
  int ran = 0;
  bool timerRan = false;
  int ranWhenTimerRan = 0;
  std::function<void()> chain = [&] {
    // Each run posts the next, so the queue never runs dry until the 5000th ends the loop.
    if (++ran < 5000) scheduler.post(chain);
    else loop.exit(0);
  };
  QTimer::singleShot(0, &loop, [&] {
    timerRan = true;
    // Records how far the chain had come. A value below 5000 proves that the timer got its turn in
    // between.
    ranWhenTimerRan = ran;
  });
  scheduler.post(chain);
  runUntilQuit();
  EXPECT_EQ(ran, 5000);
  EXPECT_TRUE(timerRan);
  EXPECT_LT(ranWhenTimerRan, 5000);
}

TEST_F(QtSchedulerTest, CancelledTimerNeverRunsAndATimerMayCancelItself) {
  int cancelledRan = 0;
  core::Timer cancelled = scheduler.schedule(1ms, [&] { ++cancelledRan; });
  cancelled.cancel();
  // Declared before it is assigned so that the task can refer to its own timer.
  core::Timer self;
  self = scheduler.schedule(2ms, [&] { self.cancel(); });
  // Due well after the other two, so a cancelled timer that still fired would have been counted by
  // then.
  core::Timer last = scheduler.schedule(20ms, [&] { loop.exit(0); });
  runUntilQuit();
  EXPECT_EQ(cancelledRan, 0);
}

TEST_F(QtSchedulerTest, TimersDueTogetherRunInTheOrderScheduledAndATimerMayScheduleAnother) {
  std::vector<int> order;
  std::vector<core::Timer> timers;
  for (int i = 0; i < 5; ++i) timers.push_back(scheduler.schedule(3ms, [&, i] { order.push_back(i); }));
  timers[2].cancel();
  // Lives outside the task that fills it, so the handle is still there when the inner timer is
  // due.
  core::Timer next;
  core::Timer first = scheduler.schedule(1ms, [&] {
    order.push_back(-1);
    next = scheduler.schedule(10ms, [&] {
      order.push_back(9);
      loop.exit(0);
    });
  });
  runUntilQuit();
  // The 1 ms timer comes first although it was scheduled last, then the 3 ms timers without the
  // cancelled 2, then the one scheduled from within.
  EXPECT_EQ(order, (std::vector<int>{-1, 0, 1, 3, 4, 9}));
}

// A program may end its loop's scheduler from a timer's task.
TEST_F(QtSchedulerTest, TheSchedulerMayGoInsideATimersTaskAndItsOtherTimersNeverRun) {
  auto ending = std::make_unique<QtScheduler>(QCoreApplication::instance());
  int laterRan = 0;
  core::Timer later = ending->schedule(5ms, [&] { ++laterRan; });
  later.release();
  // Destroys the scheduler while one of its own timer tasks is running; the 5 ms timer is still
  // pending at that moment.
  core::Timer end = ending->schedule(1ms, [&] { ending.reset(); });
  end.release();
  // Belongs to the fixture's scheduler, which survives, and waits past 5 ms so that a leftover
  // timer would have had time to run.
  core::Timer stop = scheduler.schedule(30ms, [&] { loop.exit(0); });
  runUntilQuit();
  EXPECT_EQ(ending, nullptr);
  EXPECT_EQ(laterRan, 0);
}

TEST_F(QtSchedulerTest, TimersDueLaterRunLater) {
  std::vector<int> order;
  // Scheduled first but due last, so the order must come from the delay and not from the calls.
  core::Timer b = scheduler.schedule(15ms, [&] {
    order.push_back(2);
    loop.exit(0);
  });
  core::Timer a = scheduler.schedule(1ms, [&] { order.push_back(1); });
  runUntilQuit();
  EXPECT_EQ(order, (std::vector<int>{1, 2}));
  EXPECT_GE(scheduler.now().count(), 15);
}

}  // namespace
}  // namespace qt_loop
