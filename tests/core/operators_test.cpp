/*
 * Runs stream operators on a virtual clock and compares what a listener received, written as time
 * and value, with an expected table. A test subscribes through a Recorder, feeds a subject or lets
 * a ready-made stream start, then moves the clock or drains the loop, and checks afterwards,
 * because a subject's events wait for the loop. The subscription stays in a variable, since
 * dropping it ends the listening. Several tests also count pending timers and listeners, to prove
 * that ended or cancelled work is released and not merely ignored.
 */
#include <gtest/gtest.h>

#include "core/subjects.h"
#include "support/loop/stream_recorder.h"

namespace core {
namespace {

using namespace std::chrono_literals;
using test_support::Events;
using test_support::Recorder;

class OperatorsTest : public ::testing::Test {
 protected:
  // Feeds `values` into `subject` at the given virtual times.
  void feedAt(EventSubject<int>& subject, std::vector<std::pair<Duration, int>> values) {
    // The clock moves first, so timers due up to `at` run before the value is added. Times must
    // not go backwards. The last value is still queued on return, and the caller has to run the
    // loop to see it delivered.
    for (auto [at, v] : values) {
      loop.advanceTo(at);
      subject.add(v);
    }
  }

  // Declared first because the two members below refer to it. Members are destroyed in reverse
  // order, so the scheduler outlives both.
  VirtualScheduler loop;
  ScopedScheduler use{loop};
  Recorder rec{loop};
};

TEST_F(OperatorsTest, MapAndFilterPassErrorsAndDone) {
  EventSubject<int> s;
  // The odd 1 is dropped and 2 and 4 become 20 and 40. The error between them skips both functions
  // and does not end the stream, so 4 still arrives.
  auto sub = rec.record(s.stream().filter([](int v) { return v % 2 == 0; }).map([](int v) { return v * 10; }));
  s.add(1);
  s.add(2);
  s.addError(Error::text("e"));
  s.add(4);
  s.close();
  loop.runUntilIdle();
  EXPECT_EQ(rec.events, (Events{"0:20", "0:error e", "0:40", "0:done"}));
}

TEST_F(OperatorsTest, FilterMapDropsNone) {
  EventSubject<int> s;
  // One function both selects and converts: nullopt drops the 1, and 2 comes out as 102.
  auto sub = rec.record(
      s.stream().filterMap([](int v) { return v > 1 ? std::optional<int>(v + 100) : std::nullopt; }));
  s.add(1);
  s.add(2);
  loop.runUntilIdle();
  EXPECT_EQ(rec.events, (Events{"0:102"}));
}

TEST_F(OperatorsTest, DebounceKeepsOnlyTheLastValueOfABurstAndEmitsItDAfterIt) {
  EventSubject<int> s;
  auto sub = rec.record(s.stream().debounce(500ms));
  // Each value restarts the 500 ms wait. 1 would be due at 500 but 2 comes at 200, 2 would be due
  // at 700 but 3 comes at 600, so 3 goes out at 1100. 4 stands alone and goes out at 2000.
  feedAt(s, {{0ms, 1}, {200ms, 2}, {600ms, 3}, {1500ms, 4}});
  loop.advanceTo(3000ms);
  EXPECT_EQ(rec.events, (Events{"1100:3", "2000:4"}));
}

TEST_F(OperatorsTest, DebounceFlushesThePendingValueOnDoneAndForgetsItOnCancel) {
  EventSubject<int> s;
  auto flushed = rec.record(s.stream().debounce(500ms));
  Recorder other(loop);
  auto cancelled = other.record(s.stream().debounce(500ms));
  s.add(1);
  loop.advanceTo(100ms);
  // Must come before close, while the value is still pending. Otherwise this chain would flush it
  // just as the other one does.
  cancelled.cancel();
  // The pending 1 goes out now, at 100, instead of at the end of its wait at 500, and done follows
  // it.
  s.close();
  loop.advanceTo(1000ms);
  EXPECT_EQ(rec.events, (Events{"100:1", "100:done"}));
  EXPECT_TRUE(other.events.empty());
  EXPECT_EQ(loop.pendingTimers(), 0u);
}

TEST_F(OperatorsTest, DelayShiftsEveryValueAndKeepsOrder) {
  EventSubject<int> s;
  auto sub = rec.record(s.stream().delay(500ms));
  feedAt(s, {{0ms, 1}, {100ms, 2}});
  // Closing happens at 100 while both values are still held back. Done must not overtake them, so
  // it comes with the last one at 600.
  s.close();
  loop.advanceTo(1000ms);
  EXPECT_EQ(rec.events, (Events{"500:1", "600:2", "600:done"}));
}

TEST_F(OperatorsTest, SwitchMapCancelsTheInnerWorkStillUnderWay) {
  EventSubject<int> s;
  int innerStarted = 0;
  auto sub = rec.record(s.stream().switchMap([&](int v) {
    ++innerStarted;
    return timer(1000ms).map([v](Unit) { return v; });
  }));
  feedAt(s, {{0ms, 1}, {500ms, 2}});
  // The first inner timer would have fired at 1000. The second, started at 500, is due at 1500, so
  // at 1400 it is the single one left.
  loop.advanceTo(1400ms);
  EXPECT_EQ(loop.pendingTimers(), 1u);  // the first inner timer is gone, not just ignored
  loop.advanceTo(3000ms);
  EXPECT_EQ(innerStarted, 2);
  EXPECT_EQ(rec.events, (Events{"1500:2"}));
}

TEST_F(OperatorsTest, SwitchMapEndsWhenOuterAndLastInnerAreDone) {
  // The outer stream ends at once, but done is held back until the inner timer has delivered at
  // 100.
  auto sub = rec.record(Stream<int>::just(1).switchMap([](int v) { return timer(100ms).map([v](Unit) { return v; }); }));
  loop.advanceTo(1000ms);
  EXPECT_EQ(rec.events, (Events{"100:1", "100:done"}));
}

TEST_F(OperatorsTest, CancellingASwitchMapCancelsItsInnerTimer) {
  EventSubject<int> s;
  auto sub = rec.record(s.stream().switchMap([](int v) { return timer(1000ms).map([v](Unit) { return v; }); }));
  s.add(1);
  loop.advanceTo(100ms);
  EXPECT_EQ(loop.pendingTimers(), 1u);
  // Cancelling the outer subscription has to reach through to the inner stream. A timer left
  // behind would keep its callback and captures until it was due.
  sub.cancel();
  EXPECT_EQ(loop.pendingTimers(), 0u);
  loop.advanceTo(2000ms);
  EXPECT_TRUE(rec.events.empty());
}

TEST_F(OperatorsTest, TimeoutCountsFromSubscription) {
  EventSubject<int> s;
  // Moves the clock before subscribing, so that a limit counted from time zero would show: it
  // would fire at 1000 and not at 1100.
  loop.advanceTo(100ms);
  auto sub = rec.record(s.stream().first().timeout(1000ms));
  // One millisecond before the limit nothing may have happened yet.
  loop.advanceTo(1099ms);
  EXPECT_TRUE(rec.events.empty());
  loop.advanceTo(1100ms);
  EXPECT_EQ(rec.events, (Events{"1100:error TimeoutException after 1000 ms", "1100:done"}));
  EXPECT_FALSE(s.hasListeners());  // the timed-out stream is cancelled
}

TEST_F(OperatorsTest, TimeoutDoesNotFireOnceTheStreamAnswered) {
  EventSubject<int> s;
  auto sub = rec.record(s.stream().first().timeout(1000ms));
  // The value at 400 completes first(), and with the stream ended the limit is lifted. Running on
  // to 5000 shows that no error follows at 1000.
  feedAt(s, {{400ms, 9}});
  loop.advanceTo(5000ms);
  EXPECT_EQ(rec.events, (Events{"400:9", "400:done"}));
}

TEST_F(OperatorsTest, InterruptedByEndsTheStreamWithItsErrorAtTheSignalsFirstValue) {
  EventSubject<int> s;
  EventSubject<Unit> stop;
  auto sub = rec.record(s.stream().interruptedBy(stop.stream(), Error::text("ended")));
  feedAt(s, {{100ms, 1}});
  loop.advanceTo(200ms);
  // The signal is still queued here. feedAt delivers it at 200, before the clock moves on to 300,
  // so the 2 finds no listener.
  stop.add(Unit{});
  feedAt(s, {{300ms, 2}});
  loop.runUntilIdle();
  EXPECT_EQ(rec.events, (Events{"100:1", "200:error ended", "200:done"}));
  // Both sides are let go: the source because it was interrupted, the signal because its first
  // value is enough.
  EXPECT_FALSE(s.hasListeners());
  EXPECT_FALSE(stop.hasListeners());
}

TEST_F(OperatorsTest, InterruptedByStopsWatchingTheSignalWhenTheStreamEnds) {
  EventSubject<int> s;
  EventSubject<Unit> stop;
  auto sub = rec.record(s.stream().first().interruptedBy(stop.stream(), Error::text("ended")));
  feedAt(s, {{100ms, 1}});
  loop.advanceTo(150ms);
  // first() ended the stream at 100, so the signal is no longer watched and the stop below cannot
  // add an error after done.
  EXPECT_FALSE(stop.hasListeners());
  stop.add(Unit{});
  loop.runUntilIdle();
  EXPECT_EQ(rec.events, (Events{"100:1", "100:done"}));
}

TEST_F(OperatorsTest, RetryListensAgainSoTheRequestIsSentAgain) {
  int sent = 0;
  // The body runs again for every listening, which is what makes retry send anew. Attempts one and
  // two reject and the third resolves. Their two errors never reach the listener, because retry
  // holds errors back until it knows that no attempt succeeds.
  auto request = Stream<int>::fromAsync([&](Resolver<int> r) {
    ++sent;
    if (sent < 3) r.reject(Error::text("no " + std::to_string(sent)));
    else r.resolve(42);
  });
  auto sub = rec.record(request.retry(5));
  loop.runUntilIdle();
  EXPECT_EQ(sent, 3);
  EXPECT_EQ(rec.events, (Events{"0:42", "0:done"}));
}

TEST_F(OperatorsTest, RetryEmitsOneErrorPerAttemptWhenAllFail) {
  int sent = 0;
  auto request = Stream<int>::fromAsync([&](Resolver<int> r) { r.reject(Error::text("fail " + std::to_string(++sent))); });
  // The argument counts the repeats after the first attempt, so 2 gives three attempts. Once the
  // last has failed, the errors come out in the order of the attempts, followed by one done.
  auto sub = rec.record(request.retry(2));
  loop.runUntilIdle();
  EXPECT_EQ(sent, 3);
  EXPECT_EQ(rec.events, (Events{"0:error fail 1", "0:error fail 2", "0:error fail 3", "0:done"}));
}

// A request as the device link makes it: send, then wait for a matching reply with a
// time limit per attempt, retried.
TEST_F(OperatorsTest, RequestToASilentPeerIsSentSixTimesAThousandMsApart) {
  EventSubject<int> received;
  std::vector<long> sentAt;
  auto send = Stream<Unit>::fromAsync([&](Resolver<Unit> r) {
    sentAt.push_back(loop.now().count());
    r.resolve(Unit{});
  });
  // first() stands before timeout, so a matching reply ends the attempt and lifts its limit.
  // Sending lies inside the chain, so each retry sends again and starts a fresh limit.
  auto attempt = send.switchMap([&](Unit) { return received.stream().filter([](int v) { return v == 7; }); })
                     .first()
                     .timeout(1000ms);
  auto sub = rec.record(attempt.retry(5));
  loop.advanceTo(10000ms);
  EXPECT_EQ(sentAt, (std::vector<long>{0, 1000, 2000, 3000, 4000, 5000}));
  // Six attempts give six errors and one done. The first error also bears the time 6000, although
  // its attempt ran out at 1000, because the errors are held until the last attempt fails.
  ASSERT_EQ(rec.events.size(), 7u);
  EXPECT_EQ(rec.events.front(), "6000:error TimeoutException after 1000 ms");
  EXPECT_EQ(rec.events.back(), "6000:done");
}

TEST_F(OperatorsTest, RequestAnsweredOnTheThirdAttemptYieldsOnceAndStopsSending) {
  EventSubject<int> received;
  int sent = 0;
  auto send = Stream<Unit>::fromAsync([&](Resolver<Unit> r) {
    ++sent;
    r.resolve(Unit{});
  });
  auto attempt = send.switchMap([&](Unit) { return received.stream(); }).first().timeout(1000ms);
  auto sub = rec.record(attempt.retry(5));
  // Attempts start at 0, 1000 and 2000, so at 2500 the third is waiting. The reply must come
  // before 3000 to count for it, and the two earlier timeouts stay unreported.
  loop.advanceTo(2500ms);
  received.add(5);
  loop.advanceTo(10000ms);
  EXPECT_EQ(sent, 3);
  EXPECT_EQ(rec.events, (Events{"2500:5", "2500:done"}));
}

TEST_F(OperatorsTest, CancellingARetryStopsFurtherAttempts) {
  int sent = 0;
  // The request is counted but never answered, so an attempt can end by its time limit alone.
  auto attempt = Stream<Unit>::fromAsync([&](Resolver<Unit>) { ++sent; }).timeout(1000ms);
  auto sub = rec.record(attempt.retry(5));
  loop.advanceTo(1500ms);
  // The second attempt began at 1000 and is under way. The first one's timeout is still held back
  // by retry, so cancelling discards it and the listener sees nothing at all.
  sub.cancel();
  loop.advanceTo(10000ms);
  EXPECT_EQ(sent, 2);
  EXPECT_TRUE(rec.events.size() == 0u);
  EXPECT_EQ(loop.pendingTimers(), 0u);
}

TEST_F(OperatorsTest, MergePassesValuesAsTheyComeAndEndsWhenAllEnd) {
  EventSubject<int> a, b;
  auto sub = rec.record(merge<int>({a.stream(), b.stream()}));
  a.add(1);
  b.add(2);
  a.add(3);
  // One ended input must not end the merged stream. Done comes after b has closed too.
  a.close();
  loop.runUntilIdle();
  EXPECT_EQ(rec.events, (Events{"0:1", "0:2", "0:3"}));
  b.close();
  loop.runUntilIdle();
  EXPECT_EQ(rec.events.back(), "0:done");
}

TEST_F(OperatorsTest, CombineLatestWaitsForBothThenEmitsOnEitherChange) {
  EventSubject<int> a, b;
  auto sub = rec.record(combineLatest(a.stream(), b.stream(), [](int x, int y) { return x * 10 + y; }));
  // Without a value from b nothing can be combined, so 1 is overwritten by 2 unseen. Then b gives
  // 2 * 10 + 5 = 25, and the next change of a reuses the 5 for 35.
  a.add(1);
  a.add(2);
  b.add(5);
  a.add(3);
  loop.runUntilIdle();
  EXPECT_EQ(rec.events, (Events{"0:25", "0:35"}));
}

TEST_F(OperatorsTest, DistinctDropsRepeatsOfTheValueBefore) {
  EventSubject<int> s;
  auto sub = rec.record(s.stream().distinct());
  // The comparison is with the value just before and not with everything seen, so the last 1
  // passes because a 2 precedes it.
  for (int v : {1, 1, 2, 2, 1}) s.add(v);
  loop.runUntilIdle();
  EXPECT_EQ(rec.events, (Events{"0:1", "0:2", "0:1"}));
}

TEST_F(OperatorsTest, PairwiseGivesPreviousAndCurrent) {
  EventSubject<int> s;
  auto sub = rec.record(s.stream().pairwise().map([](const std::pair<int, int>& p) { return p.first * 10 + p.second; }));
  // The first value has no predecessor and yields nothing, so three values make two pairs.
  for (int v : {1, 2, 3}) s.add(v);
  loop.runUntilIdle();
  EXPECT_EQ(rec.events, (Events{"0:12", "0:23"}));
}

TEST_F(OperatorsTest, StartWithComesBeforeTheReplayOfAValueHolder) {
  ValueHolder<int> holder(5);
  // A holder replays its current value to a new listener. The start value has to come ahead of
  // that replay, not between it and later values.
  auto sub = rec.record(holder.stream().startWith(0));
  loop.runUntilIdle();
  EXPECT_EQ(rec.events, (Events{"0:0", "0:5"}));
}

TEST_F(OperatorsTest, FirstTakesOneValueAndLetsGoOfTheSource) {
  EventSubject<int> s;
  auto sub = rec.record(s.stream().first());
  s.add(1);
  // Already queued when the first value is delivered, yet it must not get through after done.
  s.add(2);
  loop.runUntilIdle();
  EXPECT_EQ(rec.events, (Events{"0:1", "0:done"}));
  EXPECT_FALSE(s.hasListeners());
}

TEST_F(OperatorsTest, FirstOfAnEmptyStreamIsAnError) {
  // Ending without a value is reported as an error, so a caller waiting for one answer is not left
  // with a silent done.
  auto sub = rec.record(Stream<int>::empty().first());
  loop.runUntilIdle();
  EXPECT_EQ(rec.events, (Events{"0:error No element", "0:done"}));
}

TEST_F(OperatorsTest, PeriodicTicksEveryPeriodUntilCancelled) {
  auto sub = rec.record(periodic(250ms));
  // The first tick comes after one full period and carries 0. The tick due exactly at 1000 still
  // runs, since advanceTo includes timers due at its target.
  loop.advanceTo(1000ms);
  sub.cancel();
  loop.advanceTo(2000ms);
  EXPECT_EQ(rec.events, (Events{"250:0", "500:1", "750:2", "1000:3"}));
  EXPECT_EQ(loop.pendingTimers(), 0u);
}

TEST_F(OperatorsTest, MapErrorReplacesErrorsAndTapErrorSeesThem) {
  std::vector<std::string> seen;
  // The order matters: tapError stands before mapError and so sees "inner". The other way round it
  // would see the replacement.
  auto sub = rec.record(Stream<int>::fail(Error::text("inner"))
                            .tapError([&](const Error& e) { seen.push_back(e.message); })
                            .mapError([](const Error&) { return Error::of("outer", 1000); }));
  loop.runUntilIdle();
  EXPECT_EQ(seen, (std::vector<std::string>{"inner"}));
  EXPECT_EQ(rec.events, (Events{"0:error outer", "0:done"}));
}

TEST_F(OperatorsTest, ErrorPayloadIsReadableByType) {
  Error e = Error::of("timeout", TimeoutError{1000ms});
  // as returns a pointer that is null when the payload has another type, so callers test it before
  // use.
  ASSERT_NE(e.as<TimeoutError>(), nullptr);
  EXPECT_EQ(e.as<TimeoutError>()->limit, 1000ms);
  EXPECT_EQ(e.as<int>(), nullptr);
}

TEST_F(OperatorsTest, DetachedChainRunsToItsEnd) {
  int got = 0;
  // Without detach the temporary subscription would be dropped at the end of this statement and
  // the delayed value lost. The callback refers to a local variable, so the loop must run before
  // the test returns.
  Stream<int>::just(1).delay(100ms).listen([&](const int& v) { got = v; }).detach();
  loop.advanceTo(200ms);
  EXPECT_EQ(got, 1);
}

TEST_F(OperatorsTest, UnhandledErrorsAreLogged) {
  LogCapture log;
  // No error handler is given, so the error ends up in the log, where the capture opened above
  // collects it.
  Stream<int>::fail(Error::text("lost")).listen([](const int&) {}).detach();
  loop.runUntilIdle();
  EXPECT_TRUE(log.contains("Unhandled stream error: lost"));
}

TEST_F(OperatorsTest, TimeLimitOfZeroOrLessMeansNoTimeOutStep) {
  // Zero and a negative limit both switch the limit off. A fresh subject and recorder keep the two
  // rounds apart, while the clock runs on from one to the other.
  for (Duration limit : {0ms, -5ms}) {
    EventSubject<int> s;
    Recorder r(loop);
    auto sub = r.record(s.stream().first().timeout(limit));
    loop.advance(60000ms);
    s.add(3);
    loop.runUntilIdle();
    EXPECT_EQ(r.events.size(), 2u) << limit.count();
    // The time before the colon differs between the rounds, 60000 and then 120000, so just the
    // rest is compared.
    EXPECT_EQ(r.events.front().substr(r.events.front().find(':')), ":3");
  }
}

// A retry burst ends in one error per attempt; a chain that must fail once ends at the
// first, one that must react to every attempt sees them all.
TEST_F(OperatorsTest, EndOnErrorStopsARetryBurstAtItsFirstError) {
  int sent = 0;
  auto request = Stream<int>::fromAsync([&](Resolver<int> r) { r.reject(Error::text("no " + std::to_string(++sent))); });
  // Both chains share the counter `sent`. The first listening takes number 1 and the second takes
  // number 2 before any retry. The unshortened chain gets six errors and a done, seven events.
  Recorder every(loop);
  auto all = every.record(request.retry(5));
  auto once = rec.record(request.retry(5).endOnError());
  loop.runUntilIdle();
  EXPECT_EQ(every.events.size(), 7u);
  EXPECT_EQ(rec.events, (Events{"0:error no 2", "0:done"}));  // the second listening's first attempt
}

TEST_F(OperatorsTest, CatchErrorReplacesTheFirstErrorAndCancelsTheSource) {
  EventSubject<int> s;
  // The handler's stream takes the place of the source: the message "abc" has three characters, so
  // 3 is emitted. The 2 and the later error are already queued, but the source has been cancelled
  // by then.
  auto sub = rec.record(s.stream().catchError([](const Error& e) { return just(static_cast<int>(e.message.size())); }));
  s.add(1);
  s.addError(Error::text("abc"));
  s.add(2);
  s.addError(Error::text("later"));
  loop.runUntilIdle();
  EXPECT_EQ(rec.events, (Events{"0:1", "0:3", "0:done"}));
  EXPECT_FALSE(s.hasListeners());
}

TEST_F(OperatorsTest, OnErrorReturnGivesTheFallbackThenDone) {
  // The fallback appears at 0 and not at 10, because delay shifts values but lets an error through
  // at once.
  auto sub = rec.record(fail<int>(Error::text("x")).delay(10ms).onErrorReturn(-1));
  auto ok = rec.record(just(5).onErrorReturn(-1));
  loop.runUntilIdle();
  EXPECT_EQ(rec.events, (Events{"0:-1", "0:done", "0:5", "0:done"}));
}

TEST_F(OperatorsTest, DeferChoosesItsStreamAtEachListen) {
  int current = 1;
  int attempts = 0;
  // The function runs at each listening and reads `current` by reference, so the same `attempt`
  // can fail now and succeed after the variable has changed.
  auto attempt = defer([&] {
    ++attempts;
    return current < 3 ? fail<int>(Error::text("not yet")) : just(current * 100);
  });
  auto sub = rec.record(attempt.tap([](int) {}).retry(5).endOnError());
  loop.runUntilIdle();
  EXPECT_EQ(rec.events, (Events{"0:error not yet", "0:done"}));
  Recorder later(loop);
  current = 3;
  auto again = later.record(attempt);
  loop.runUntilIdle();
  EXPECT_EQ(later.events, (Events{"0:300", "0:done"}));
  // Six calls come from the first attempt and its five retries, one more from the later listening.
  EXPECT_EQ(attempts, 7);
}

TEST_F(OperatorsTest, ConcatMapRunsInnerStreamsOneAfterAnotherInOrder) {
  EventSubject<int> s;
  std::vector<long> startedAt;
  auto sub = rec.record(s.stream().concatMap([&](int v) {
    startedAt.push_back(loop.now().count());
    return timer(Duration(v)).map([v](Unit) { return v; });
  }));
  // The 300 ms step runs from 0 to 300. The value that came at 100 waits until then and takes
  // until 400, and the one from 150 runs from 400 to 600. Done waits for this queue although the
  // source closes at 150.
  feedAt(s, {{0ms, 300}, {100ms, 100}, {150ms, 200}});
  s.close();
  loop.advanceTo(2000ms);
  EXPECT_EQ(startedAt, (std::vector<long>{0, 300, 400}));
  EXPECT_EQ(rec.events, (Events{"300:300", "400:100", "600:200", "600:done"}));
}

TEST_F(OperatorsTest, CancellingAConcatMapDropsTheWaitingValuesAndTheInnerTimer) {
  EventSubject<int> s;
  int started = 0;
  auto sub = rec.record(s.stream().concatMap([&](int v) {
    ++started;
    return timer(100ms).map([v](Unit) { return v; });
  }));
  for (int v : {1, 2, 3}) s.add(v);
  loop.advanceTo(150ms);
  // Step 1 finished at 100 and step 2 has been running since then. Cancelling stops its timer and
  // discards the 3, which was never started.
  sub.cancel();
  EXPECT_EQ(loop.pendingTimers(), 0u);
  loop.advanceTo(1000ms);
  EXPECT_EQ(started, 2);
  EXPECT_EQ(rec.events, (Events{"100:1"}));
}

// A file list of the largest card: thousands of requests one after another must not
// nest one call level per step.
TEST_F(OperatorsTest, ConcatMapOverTwentyThousandStepsIsFlat) {
  std::size_t got = 0;
  // Each inner stream resolves as soon as it is listened to, the case in which starting the next
  // step from within the previous one would make the stack grow.
  auto sub = range(0, 20000)
                 .concatMap([](int i) { return Stream<int>::fromAsync([i](Resolver<int> r) { r.resolve(i * 2); }); })
                 .toList()
                 .listen([&](const std::vector<int>& list) {
                   got = list.size();
                   EXPECT_EQ(list.back(), 39998);
                 });
  loop.runUntilIdle();
  EXPECT_EQ(got, 20000u);
}

TEST_F(OperatorsTest, ToListEndsWithTheFirstErrorInsteadOfAList) {
  int started = 0;
  auto sub = rec.record(range(0, 5)
                            .concatMap([&](int i) {
                              ++started;
                              // Steps 0 and 1 succeed, but their values are discarded with the
                              // unfinished list. The error cancels the rest, so steps 3 and 4
                              // never start.
                              return i == 2 ? fail<int>(Error::text("step 2")) : just(i);
                            })
                            .toList()
                            .map([](const std::vector<int>& l) { return l.size(); }));
  loop.runUntilIdle();
  EXPECT_EQ(rec.events, (Events{"0:error step 2", "0:done"}));
  EXPECT_EQ(started, 3);
}

// The keep-alive loop: a request, 500 ms after its answer the next one; a failed request
// passes its errors on and the next cycle starts at once.
TEST_F(OperatorsTest, RepeatStartsTheNextCycleWhenOneIsDone) {
  std::vector<long> sentAt;
  int cycle = 0;
  auto request = Stream<int>::fromAsync([&](Resolver<int> r) {
    sentAt.push_back(loop.now().count());
    // Cycle 1 is sent at 0 and waits until 500. Cycle 2 fails right there without a wait, so cycle
    // 3 goes out at 500 too, and the following ones at 1000 and 1500.
    if (++cycle == 2) r.reject(Error::text("lost"));
    else r.resolve(cycle);
  });
  auto keepAlive = request.switchMap([](int) { return timer(500ms); }).repeat();
  auto sub = rec.record(keepAlive.map([](Unit) { return 0; }));
  loop.advanceTo(1600ms);
  sub.cancel();
  EXPECT_EQ(sentAt, (std::vector<long>{0, 500, 500, 1000, 1500}));
  EXPECT_EQ(rec.events, (Events{"500:0", "500:error lost", "1000:0", "1500:0"}));
  EXPECT_EQ(loop.pendingTimers(), 0u);
}

TEST_F(OperatorsTest, BothWaitsForTheFirstValueOfEach) {
  // The "b" from 100 is kept until the slower side delivers at 300. The pair keeps the argument
  // order, not the order of arrival.
  auto sub = rec.record(both(just(1).delay(300ms), just(std::string("b")).delay(100ms))
                            .map([](const std::pair<int, std::string>& p) { return std::to_string(p.first) + p.second; }));
  loop.advanceTo(1000ms);
  EXPECT_EQ(rec.events, (Events{"300:1b", "300:done"}));
}

TEST_F(OperatorsTest, BothEndsAtTheFirstErrorAndCancelsTheOther) {
  // The right side fails at 100, so no pair can form any more. The left timer, due at 300, is
  // removed instead of running out unheard.
  auto sub = rec.record(both(just(1).delay(300ms), timer(100ms).switchMap([](Unit) { return fail<int>(Error::text("no")); }))
                            .map([](const std::pair<int, int>& p) { return p.first; }));
  loop.advanceTo(1000ms);
  EXPECT_EQ(rec.events, (Events{"100:error no", "100:done"}));
  EXPECT_EQ(loop.pendingTimers(), 0u);
}

TEST_F(OperatorsTest, VariadicMergeTakesStreamsOfOneType) {
  EventSubject<int> a;
  auto sub = rec.record(merge(a.stream(), just(2), just(3).delay(10ms)));
  // The 2 comes first in the result because it was under way since listening, before this add.
  // Done waits for the delayed 3 at 10.
  a.add(1);
  a.close();
  loop.advanceTo(100ms);
  EXPECT_EQ(rec.events, (Events{"0:2", "0:1", "10:3", "10:done"}));
}

TEST_F(OperatorsTest, ReadingAValueHolderThroughItsView) {
  ValueHolder<int> holder(1);
  ValueStream<int> view = holder.stream();
  // The view was taken before this change, yet it reads the holder's current value and not a
  // snapshot.
  holder.add(2);
  EXPECT_EQ(view.value(), 2);  // at once, before any listener hears of it
}

}  // namespace
}  // namespace core
