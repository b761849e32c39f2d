#include "core/launch.h"

#include <gtest/gtest.h>

#include "core/log.h"
#include "core/log_failure.h"
#include "support/loop/stream_recorder.h"

namespace core {
namespace {

using namespace std::chrono_literals;
using test_support::Events;
using test_support::Recorder;

class LaunchTest : public ::testing::Test {
 protected:
  VirtualScheduler loop;
  ScopedScheduler use{loop};
  Recorder rec{loop};
};

// An operation that sends something and then answers.
Stream<int> operation(int& started, Duration takes, int answer) {
  return Stream<int>::fromAsync([&started](Resolver<int> r) {
    ++started;
    r.resolve(0);
  }).switchMap([takes, answer](int) { return timer(takes).map([answer](Unit) { return answer; }); });
}

TEST_F(LaunchTest, StartsAtOnceAndRunsToItsEndWithNobodyListening) {
  int started = 0;
  launch(operation(started, 100ms, 7));
  EXPECT_EQ(started, 1);
  loop.advanceTo(50ms);
  EXPECT_EQ(loop.pendingTimers(), 1u);
  loop.advanceTo(200ms);
  EXPECT_EQ(loop.pendingTimers(), 0u);
}

TEST_F(LaunchTest, ListenersShareTheOneRunAndLateOnesGetItsOutcome) {
  int started = 0;
  auto run = launch(operation(started, 100ms, 7));
  auto early = rec.record(run);
  loop.advanceTo(300ms);
  Recorder late(loop);
  auto after = late.record(run);
  loop.runUntilIdle();
  EXPECT_EQ(started, 1);
  EXPECT_EQ(rec.events, (Events{"100:7", "100:done"}));
  EXPECT_EQ(late.events, (Events{"300:7", "300:done"}));
}

TEST_F(LaunchTest, CancellingAListenerDoesNotStopTheWork) {
  int got = 0;
  auto run = launch(timer(100ms).map([&](Unit) { return ++got; }));
  auto sub = rec.record(run);
  loop.advanceTo(10ms);
  sub.cancel();
  loop.advanceTo(200ms);
  EXPECT_EQ(got, 1);
  EXPECT_TRUE(rec.events.empty());
}

TEST_F(LaunchTest, ErrorsAreReplayedInOrderWithTheRest) {
  auto run = launch(fail<int>(Error::text("refused")));
  loop.runUntilIdle();
  auto sub = rec.record(run);
  loop.runUntilIdle();
  EXPECT_EQ(rec.events, (Events{"0:error refused", "0:done"}));
}

TEST_F(LaunchTest, ALoggedLaunchRunsToItsEndAndWritesEachFailure) {
  LogCapture log;
  int started = 0;
  launchLogged(operation(started, 100ms, 7).switchMap([](int) { return Stream<int>::fail(Error::text("refused")); }),
               "Sending the battery type");
  EXPECT_EQ(started, 1) << "started with nobody listening";
  loop.advanceTo(50ms);
  EXPECT_TRUE(log.lines().empty());
  loop.advanceTo(200ms);
  EXPECT_EQ(log.lines(), std::vector<std::string>{"Sending the battery type failed: refused"});
}

// A run in flight when its loop goes is ended and freed: nothing it holds outlives
// the loop, and whoever still listens is let go without a done.
TEST(LaunchedRunsTest, ARunStillInFlightIsEndedAndFreedWhenItsLoopGoes) {
  auto token = std::make_shared<int>(0);
  std::weak_ptr<int> held = token;
  int listenerDone = 0;
  Subscription listening;
  {
    VirtualScheduler loop;
    ScopedScheduler use{loop};
    auto run = launch(timer(1h).map([token](Unit) { return *token; }));
    token.reset();
    listening = run.listen([](const int&) {}, {}, [&] { ++listenerDone; });
    loop.advance(10ms);
    EXPECT_EQ(launched_runs::count(loop), 1u);
  }
  EXPECT_TRUE(held.expired());
  EXPECT_FALSE(listening.active());
  EXPECT_EQ(listenerDone, 0);
}

TEST_F(LaunchTest, ARunThatEndsLeavesNothingToEnd) {
  int started = 0;
  launch(operation(started, 100ms, 7));
  launch(fail<int>(Error::text("refused")));
  EXPECT_EQ(launched_runs::count(loop), 2u);
  loop.advanceTo(200ms);
  EXPECT_EQ(launched_runs::count(loop), 0u);
}

// A run that is done lets go of itself on the loop's next turn; a loop that stops
// before that turn still frees it (LeakSanitizer builds would report the run).
TEST(LaunchedRunsTest, ARunDoneJustBeforeItsLoopGoesIsFreedToo) {
  VirtualScheduler loop;
  ScopedScheduler use{loop};
  auto run = launch(Stream<int>([](const SinkPtr<int>& sink) {
    sink->data(1);
    sink->done();
  }));
  EXPECT_EQ(launched_runs::count(loop), 1u) << "done, not yet let go of";
}

// The loops of two tests are apart: one going does not end the other's runs.
TEST(LaunchedRunsTest, EachLoopEndsOnlyItsOwnRuns) {
  VirtualScheduler outer;
  ScopedScheduler useOuter{outer};
  int got = 0;
  launch(timer(100ms).map([&](Unit) { return ++got; }));
  {
    VirtualScheduler inner;
    ScopedScheduler useInner{inner};
    launch(timer(100ms).map([&](Unit) { return ++got; }));
  }
  outer.advance(200ms);
  EXPECT_EQ(got, 1);
}

}  // namespace
}  // namespace core
