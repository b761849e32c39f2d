#include "qt_loop/qt_scheduler.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <algorithm>
#include <thread>
#include <vector>

namespace qt_loop {
namespace {

using namespace std::chrono_literals;

class QtSchedulerTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    static int argc = 1;
    static char name[] = "qt_scheduler_test";
    static char* argv[] = {name, nullptr};
    if (QCoreApplication::instance() == nullptr) new QCoreApplication(argc, argv);
  }
  // Runs the loop until `quit` is posted (or a generous safety limit passes).
  void runUntilQuit() {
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
    scheduler.post([&] { loop.exit(0); });
  });
  other.join();
  runUntilQuit();
  ASSERT_EQ(seen.size(), 50u);
  for (int i = 0; i < 50; ++i) EXPECT_EQ(seen[static_cast<std::size_t>(i)], i);
  EXPECT_EQ(std::count(onLoopThread.begin(), onLoopThread.end(), false), 0);
}

TEST_F(QtSchedulerTest, CancelledTimerNeverRunsAndATimerMayCancelItself) {
  int cancelledRan = 0;
  core::Timer cancelled = scheduler.schedule(1ms, [&] { ++cancelledRan; });
  cancelled.cancel();
  core::Timer self;
  self = scheduler.schedule(2ms, [&] { self.cancel(); });
  core::Timer last = scheduler.schedule(20ms, [&] { loop.exit(0); });
  runUntilQuit();
  EXPECT_EQ(cancelledRan, 0);
}

TEST_F(QtSchedulerTest, TimersDueLaterRunLater) {
  std::vector<int> order;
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
