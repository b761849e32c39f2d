/*
 * Checks when the two kinds of subject deliver: a ValueHolder replays its current value to a new
 * listener, an EventSubject passes on what is added after listening began. Adding queues a
 * delivery and running the loop carries it out, so the tests place subscribing, adding and
 * cancelling on either side of that step. A subscription that is dropped or cancelled gets nothing
 * more, not even events already queued.
 */
#include "core/subjects.h"

#include <gtest/gtest.h>

#include "support/loop/stream_recorder.h"

namespace core {
namespace {

using namespace std::chrono_literals;
using test_support::Events;
using test_support::Recorder;

class SubjectsTest : public ::testing::Test {
 protected:
  // Comes first so that it is destroyed last, after the members that refer to it.
  VirtualScheduler loop;
  ScopedScheduler use{loop};
  Recorder rec{loop};
};

TEST_F(SubjectsTest, LateValueHolderListenerGetsCurrentValueFirst) {
  ValueHolder<int> holder(1);
  holder.add(2);
  loop.advance(10ms);
  // Replays the 2 alone, stamped with the time of listening. The initial 1 was replaced before
  // anyone listened.
  auto sub = rec.record(holder.stream());
  holder.add(3);
  loop.runUntilIdle();
  EXPECT_EQ(rec.events, (Events{"10:2", "10:3"}));
}

TEST_F(SubjectsTest, ValueHolderCurrentValueChangesAtOnceButDeliveryWaitsForTheLoop) {
  ValueHolder<int> holder(0);
  auto sub = rec.record(holder.stream());
  loop.runUntilIdle();
  holder.add(7);
  // Reading the holder does not need the loop, while the listener still knows just the 0.
  EXPECT_EQ(holder.value(), 7);
  EXPECT_EQ(rec.events, (Events{"0:0"}));
  loop.runUntilIdle();
  EXPECT_EQ(rec.events, (Events{"0:0", "0:7"}));
}

TEST_F(SubjectsTest, EqualValuesAreDeliveredAgain) {
  ValueHolder<int> holder(5);
  auto sub = rec.record(holder.stream());
  holder.add(5);
  loop.runUntilIdle();
  EXPECT_EQ(rec.events, (Events{"0:5", "0:5"}));
}

TEST_F(SubjectsTest, LateEventSubjectListenerGetsNothingOfThePast) {
  EventSubject<int> subject;
  subject.add(1);
  // Who receives an event is settled when it is added, not when the loop delivers it.
  auto sub = rec.record(subject.stream());  // subscribed after add, before delivery
  loop.runUntilIdle();
  subject.add(2);
  loop.runUntilIdle();
  EXPECT_EQ(rec.events, (Events{"0:2"}));
}

TEST_F(SubjectsTest, EventsWhileNobodyListensAreLost) {
  EventSubject<int> subject;
  subject.add(1);
  loop.runUntilIdle();
  EXPECT_FALSE(subject.hasListeners());
  auto sub = rec.record(subject.stream());
  EXPECT_TRUE(subject.hasListeners());
  loop.runUntilIdle();
  EXPECT_TRUE(rec.events.empty());
}

TEST_F(SubjectsTest, EveryViewSeesTheSameValuesInOrder) {
  EventSubject<int> subject;
  Recorder other(loop);
  auto a = rec.record(subject.stream());
  auto b = other.record(subject.stream());
  for (int i = 1; i <= 3; ++i) subject.add(i);
  loop.runUntilIdle();
  EXPECT_EQ(rec.events, (Events{"0:1", "0:2", "0:3"}));
  EXPECT_EQ(other.events, rec.events);
}

TEST_F(SubjectsTest, CancellingFromInsideADeliveryStopsFurtherDeliveries) {
  EventSubject<int> subject;
  std::vector<int> seen;
  Subscription sub;
  // The callback can use `sub` because listen returns before anything is delivered. When it
  // cancels during the 1, the 2 is already queued and has to be dropped.
  sub = subject.stream().listen([&](const int& v) {
    seen.push_back(v);
    sub.cancel();
  });
  subject.add(1);
  subject.add(2);
  loop.runUntilIdle();
  EXPECT_EQ(seen, (std::vector<int>{1}));
  EXPECT_FALSE(subject.hasListeners());
}

TEST_F(SubjectsTest, ReplacingTheSubscriptionInsideADeliveryIsSafe) {
  EventSubject<int> subject;
  std::vector<int> seen;
  Subscription sub;
  std::function<void(const int&)> onValue = [&](const int& v) {
    seen.push_back(v);
    // The assignment releases the subscription whose callback is still running. The new one was
    // made after the 1 was added, so it receives the 2 and not the 1 again.
    sub = subject.stream().listen(onValue);  // drops the running subscription
  };
  sub = subject.stream().listen(onValue);
  subject.add(1);
  loop.runUntilIdle();
  subject.add(2);
  loop.runUntilIdle();
  EXPECT_EQ(seen, (std::vector<int>{1, 2}));
}

TEST_F(SubjectsTest, DroppedSubscriptionReceivesNothing) {
  EventSubject<int> subject;
  { auto sub = rec.record(subject.stream()); }
  subject.add(1);
  loop.runUntilIdle();
  EXPECT_TRUE(rec.events.empty());
}

TEST_F(SubjectsTest, ErrorsDoNotEndTheStreamButCloseDoes) {
  EventSubject<int> subject;
  auto sub = rec.record(subject.stream());
  subject.add(1);
  subject.addError(Error::text("boom"));
  subject.add(2);
  // Done is queued behind the earlier events, so the 2 added after the error still arrives.
  subject.close();
  loop.runUntilIdle();
  EXPECT_EQ(rec.events, (Events{"0:1", "0:error boom", "0:2", "0:done"}));
}

}  // namespace
}  // namespace core
