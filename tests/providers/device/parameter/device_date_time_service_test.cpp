/*
 * Checks how the device's date and time are set and how the service then shows a running clock. A
 * request carries the time as six bytes, and its answer, whether it accepts or refuses the date,
 * starts a tick that publishes the computer's time every second. Without an answer the clock stays
 * empty, and clear() empties it again. Loop time starts at 0 and start() uses up the first 100 ms,
 * so the tests' event times count from there.
 */
#include "providers/device/parameter/device_date_time_service.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "providers/device/device_connection_service.h"
#include "support/bytes.h"
#include "support/graph/service_rig.h"
#include "support/loop/loop_fixture.h"

namespace providers {
namespace {

using test_support::StreamProbe;
using ::testing::ElementsAre;

// Gives the empty clock a text of its own, so that the recorder shows when it is cleared.
std::string shown(const std::optional<LocalDateTime>& t) { return t ? t->toDisplayText() : "none"; }

// The device's ports open (no initialization: the test sets the clock itself); the
// computer's clock reads 23:59:59.900 on the last day of 2026 when the test begins.
class DeviceDateTimeTest : public test_support::LoopFixture {
 protected:
  void start() {
    device = &rig.midi.addDevice();
    rig.get<DeviceConnectionService>();
    dateTime = &rig.get<DeviceDateTimeService>();
    advance(100);
    // Drops what was sent while connecting, so the tests see their own requests only.
    rig.midi.clearTraffic();
  }

  // The 100 ms that start() lets pass turn .800 into .900, just short of the new year.
  test_support::ServiceRig rig{LocalDateTime{2026, 12, 31, 23, 59, 59, 800}};
  sim::Session* device = nullptr;
  DeviceDateTimeService* dateTime = nullptr;
  core::SubscriptionBag subs;
};

struct SendCase {
  const char* name;
  LocalDateTime time;
  const char* bytes;
};

class DateTimeBytes : public DeviceDateTimeTest, public ::testing::WithParamInterface<SendCase> {};

TEST_P(DateTimeBytes, CarryTheYearModuloOneHundred) {
  start();
  StreamProbe<bool> answered;
  subs.add(answered.listen(dateTime->send(GetParam().time)));
  advance(100);
  EXPECT_THAT(rig.midi.sentHex(), ElementsAre(GetParam().bytes));
  EXPECT_THAT(answered.values, ElementsAre(true));
}

// The bytes after 00 are month, day, hour, minute and second. 2025 gives 25, or 0x19, and 2100
// gives 0. The 999 ms of the last case are dropped, not rounded up: the second stays 59, or 0x3B.
INSTANTIATE_TEST_SUITE_P(
    Times, DateTimeBytes,
    ::testing::Values(SendCase{"Year2025", {2025, 3, 4, 5, 6, 7, 0}, "F0 52 00 00 31 00 19 03 04 05 06 07 F7"},
                      SendCase{"Year2100IsZero", {2100, 1, 1, 0, 0, 0, 0}, "F0 52 00 00 31 00 00 01 01 00 00 00 F7"},
                      SendCase{"Year2009IsNine", {2009, 12, 31, 23, 59, 59, 999}, "F0 52 00 00 31 00 09 0C 1F 17 3B 3B F7"}),
    test_support::RowName());

TEST_F(DeviceDateTimeTest, TheClockTicksEverySecondFromOneSecondAfterTheAnswerUntilCleared) {
  start();
  subs.add(rec.record(dateTime->dateTime().map(shown)));
  subs.add(rec.record(dateTime->sendNow()));
  advance(3500);
  dateTime->clear();
  advance(5000);
  // Sent at 23:59:59.900: the second 59; the answer comes at 101.
  EXPECT_THAT(rig.midi.sentHex(), ElementsAre("F0 52 00 00 31 00 1A 0C 1F 17 3B 3B F7"));
  // The answer at 101 puts the first tick at 1101. By then the computer's clock has moved from
  // 23:59:59.800 to 00:00:00.901, so the first text is already in the new year.
  EXPECT_THAT(rec.events, ElementsAre("100:none", "101:1", "101:done", "1101:2027 / 01 / 01     00:00:00",
                                      "2101:2027 / 01 / 01     00:00:01", "3101:2027 / 01 / 01     00:00:02",
                                      "3600:none"));
  EXPECT_EQ(loop.pendingTimers(), 0u);  // no tick is waiting any more
}

TEST_F(DeviceDateTimeTest, EachAnswerRestartsTheTick) {
  start();
  subs.add(rec.record(dateTime->dateTime().map(shown)));
  subs.add(dateTime->sendNow().listen([](bool) {}));
  advance(1500);  // one tick at 1101
  subs.add(dateTime->sendNow().listen([](bool) {}));
  advance(2100);
  // The second answer comes at 1601: the tick of 2101 never comes.
  EXPECT_THAT(rec.events, ElementsAre("100:none", "1101:2027 / 01 / 01     00:00:00",
                                      "2601:2027 / 01 / 01     00:00:02", "3601:2027 / 01 / 01     00:00:03"));
}

TEST_F(DeviceDateTimeTest, ARefusedDateStillStartsTheClock) {
  start();
  StreamProbe<bool> answered;
  subs.add(answered.listen(dateTime->send(LocalDateTime{2026, 2, 30, 12, 0, 0, 0})));  // no such day
  advance(1100);
  // The refusal arrives as a value, false, and not as an error; the clock starts all the same.
  EXPECT_THAT(answered.values, ElementsAre(false));
  EXPECT_TRUE(dateTime->dateTime().value());
}

TEST_F(DeviceDateTimeTest, AnUnansweredRequestFailsAndLeavesTheClockOff) {
  start();
  device->responder().faults().silent = true;
  StreamProbe<bool> answered;
  subs.add(answered.listen(dateTime->sendNow()));
  advance(10'000);
  // Silence gives errors only: no false is sent in place of an answer.
  EXPECT_TRUE(answered.values.empty());
  EXPECT_EQ(answered.errors.size(), 6u);  // one per attempt
  EXPECT_EQ(rig.midi.sentHex().size(), 6u);
  EXPECT_FALSE(dateTime->dateTime().value());
}

}  // namespace
}  // namespace providers
