/*
 * Runs the quick and the full card test through the service and watches four streams: progress,
 * result, estimated time and the device's questions. A test takes two steps, a try that the device
 * answers with a question or a time estimate, and a confirmation that really starts it. Progress
 * and the result then come as reports of their own, apart from the acknowledgements of the
 * requests. Further cases cancel a test, decline it or have it refused, and raw reports show which
 * bytes become which event.
 */
#include "providers/device/parameter/sd_card_test_service.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "providers/device/device_error_service.h"
#include "support/bytes.h"
#include "support/graph/connected_fixture.h"

namespace providers {
namespace {

using test_support::StreamProbe;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

class SdCardTestServiceTest : public test_support::ConnectedFixture {
 protected:
  // Connects, then listens as the main screen and the test dialog do.
  sim::Session& start(sim::DeviceConfig config = {}) {
    test_support::FakeDeviceOptions options;
    options.config = std::move(config);
    auto& device = connect<SdCardTestService>(std::move(options));
    tests = &rig.get<SdCardTestService>();
    // These listeners are added after connecting, so the tests count events from their own actions
    // on. The questions come from the error service, because the device sends them as error codes.
    subs.add(progress.listen(tests->onProgress()));
    subs.add(results.listen(tests->onResult()));
    subs.add(times.listen(tests->onTime()));
    subs.add(questions.listen(rig.get<DeviceErrorService>().onReceived()));
    return device;
  }
  // Listens to `request` and runs the loop until it has answered.
  std::vector<bool> answer(core::Stream<bool> request, long ms = 100) {
    // Has its own probe, so the acknowledgement is kept apart from the report streams. A stream
    // error fails the calling test, while a refusal comes back as false. The wait also moves the
    // clock on by `ms`, which counts towards a running test.
    StreamProbe<bool> probe;
    auto sub = probe.listen(request);
    advance(ms);
    EXPECT_TRUE(probe.errors.empty());
    return probe.values;
  }
  // Keeps the percentages alone, leaving out the average and max of each report.
  std::vector<int> progressValues() const {
    std::vector<int> values;
    for (const auto& p : progress.values) values.push_back(p.value);
    return values;
  }

  SdCardTestService* tests = nullptr;
  StreamProbe<SdCardTestProgress> progress;
  StreamProbe<bool> results;
  StreamProbe<SdCardTestTime> times;
  StreamProbe<DeviceError> questions;
  // Declared last and so destroyed first, before the probes that its subscriptions write to.
  core::SubscriptionBag subs;
};

struct WireCase {
  const char* name;
  std::function<core::Stream<bool>(SdCardTestService&)> request;
  const char* bytes;
};

class SdCardTestWire : public SdCardTestServiceTest, public ::testing::WithParamInterface<WireCase> {};

TEST_P(SdCardTestWire, SendsTheDevicesBytes) {
  start();
  StreamProbe<bool> answered;
  subs.add(answered.listen(GetParam().request(*tests)));
  advance(100);
  ASSERT_FALSE(rig.midi.sentHex().empty());
  EXPECT_EQ(rig.midi.sentHex().front(), GetParam().bytes);
  // Checks that an answer came, not which one: the confirm and cancel rows run with no question
  // waiting and no test running.
  EXPECT_EQ(answered.values.size(), 1u);
}

// Type 1B is the quick test and 1C the full one, followed by 01 to try or 00 to cancel. A
// confirmation has type 12, then the question, 0E for quick or 0F for full, and then 01 for yes or
// 00 for no.
INSTANTIATE_TEST_SUITE_P(
    Requests, SdCardTestWire,
    ::testing::Values(WireCase{"TryFull", [](SdCardTestService& s) { return s.tryTest(true); }, "F0 52 00 00 31 1C 01 F7"},
                      WireCase{"TryQuick", [](SdCardTestService& s) { return s.tryTest(false); }, "F0 52 00 00 31 1B 01 F7"},
                      WireCase{"CancelQuick", [](SdCardTestService& s) { return s.cancelTest(false); },
                               "F0 52 00 00 31 1B 00 F7"},
                      WireCase{"CancelFull", [](SdCardTestService& s) { return s.cancelTest(true); },
                               "F0 52 00 00 31 1C 00 F7"},
                      WireCase{"ConfirmFullNo", [](SdCardTestService& s) { return s.confirmTest(true, false); },
                               "F0 52 00 00 31 12 0F 00 F7"},
                      WireCase{"ConfirmQuickYes", [](SdCardTestService& s) { return s.confirmTest(false, true); },
                               "F0 52 00 00 31 12 0E 01 F7"}),
    test_support::RowName());

TEST_F(SdCardTestServiceTest, AQuickTestAsksForConfirmationThenReportsEachStepAndItsResult) {
  start();
  EXPECT_THAT(answer(tests->tryTest(false)), ElementsAre(true));
  EXPECT_THAT(questions.values, ElementsAre(DeviceError{kQuestionSdQuickTest}));
  EXPECT_THAT(answer(tests->confirmTest(false, true)), ElementsAre(true));
  // A step takes one second. With the 100 ms spent in answer(), 9.1 seconds have passed, which
  // makes nine steps; the tenth brings 100 and the result together.
  advance(9000);
  EXPECT_THAT(progressValues(), ElementsAre(10, 20, 30, 40, 50, 60, 70, 80, 90));
  EXPECT_THAT(results.values, IsEmpty());
  advance(1000);
  EXPECT_THAT(progressValues(), ElementsAre(10, 20, 30, 40, 50, 60, 70, 80, 90, 100));
  EXPECT_THAT(results.values, ElementsAre(true));
  EXPECT_TRUE(progress.values.back().average && progress.values.back().max);
  EXPECT_THAT(times.values, IsEmpty());
}

TEST_F(SdCardTestServiceTest, AFullTestEstimatesItsTimeThenReportsAFailedCard) {
  auto& device = start();
  device.device().setTestsPass(false);
  EXPECT_THAT(answer(tests->tryTest(true)), ElementsAre(true));
  // 31,914,983,424 bytes written and read back at 25 MB/s: 2,553 s.
  EXPECT_THAT(times.values, ElementsAre(SdCardTestTime{0, 42}));
  EXPECT_THAT(questions.values, IsEmpty());  // the time is the question
  EXPECT_THAT(answer(tests->confirmTest(true, true)), ElementsAre(true));
  advance(30'000);
  // A failing card still goes through all its steps up to 100, and the failure shows in the result
  // alone.
  EXPECT_EQ(progress.values.size(), 20u);
  EXPECT_EQ(progress.values.back().value, 100);
  EXPECT_THAT(results.values, ElementsAre(false));
}

TEST_F(SdCardTestServiceTest, CancellingARunningTestStopsItsReports) {
  auto& device = start();
  answer(tests->tryTest(false));
  answer(tests->confirmTest(false, true));
  // With the 100 ms from the confirmation this is 3.05 seconds into the test: three steps are done
  // and the fourth is still to come.
  advance(2950);
  ASSERT_THAT(progressValues(), ElementsAre(10, 20, 30));
  EXPECT_THAT(answer(tests->cancelTest(false)), ElementsAre(true));
  EXPECT_FALSE(device.device().testRunning());
  // Long enough for the seven steps left, so a test that went on unseen would be noticed here.
  advance(20'000);
  EXPECT_THAT(progressValues(), ElementsAre(10, 20, 30));
  EXPECT_THAT(results.values, IsEmpty());
}

TEST_F(SdCardTestServiceTest, AnsweringNoStartsNothing) {
  auto& device = start();
  answer(tests->tryTest(true));
  // True means that the device accepted the answer "no", not that a test has begun.
  EXPECT_THAT(answer(tests->confirmTest(true, false)), ElementsAre(true));
  // Twice the 30 seconds in which a confirmed full test finishes elsewhere in these tests.
  advance(60'000);
  EXPECT_FALSE(device.device().testRunning());
  EXPECT_THAT(progress.values, IsEmpty());
  EXPECT_THAT(results.values, IsEmpty());
}

TEST_F(SdCardTestServiceTest, AStartTheDeviceRefusesYieldsFalse) {
  sim::DeviceConfig noCard;
  noCard.card = std::nullopt;  // the device refuses and reports error 13
  start(noCard);
  // The refusal shows up in two places: false for the caller, and the error code on the stream
  // that also carries the questions.
  EXPECT_THAT(answer(tests->tryTest(false)), ElementsAre(false));
  EXPECT_THAT(questions.values, ElementsAre(DeviceError{13}));
}

struct ReportCase {
  const char* name;
  const char* dump;
  std::vector<SdCardTestProgress> progress;
  std::vector<bool> results;
  std::vector<SdCardTestTime> times;
};

class SdCardTestReports : public SdCardTestServiceTest, public ::testing::WithParamInterface<ReportCase> {};

// Compares all three streams for every row, so a report that also reached a wrong stream would
// fail.
TEST_P(SdCardTestReports, BecomeTheirEvents) {
  auto& device = start();
  device.responder().sendRaw(test_support::hex(GetParam().dump));
  advance(10);
  EXPECT_EQ(progress.values, GetParam().progress);
  EXPECT_EQ(results.values, GetParam().results);
  EXPECT_EQ(times.values, GetParam().times);
}

// On the wire the percentage comes first, in the struct last: 32 0A 28 is 50, 10, 40 and becomes
// {10, 40, 50}. The two loads may be missing. A result is a pass for 01 and a failure for 00 or
// 02. A time needs both of its bytes, so 03 14 gives 3 hours and 20 minutes, while 03 alone gives
// no event.
INSTANTIATE_TEST_SUITE_P(
    Dumps, SdCardTestReports,
    ::testing::Values(
        ReportCase{"QuickProgress", "F0 52 00 00 45 09 32 0A 28 F7", {{10, 40, 50}}, {}, {}},
        ReportCase{"FullProgress", "F0 52 00 00 45 0C 05 01 02 F7", {{1, 2, 5}}, {}, {}},
        ReportCase{"ProgressWithoutLoad", "F0 52 00 00 45 09 32 F7", {{std::nullopt, std::nullopt, 50}}, {}, {}},
        ReportCase{"QuickPassed", "F0 52 00 00 45 0A 01 F7", {}, {true}, {}},
        ReportCase{"FullResultTwoIsAFailure", "F0 52 00 00 45 0D 02 F7", {}, {false}, {}},
        ReportCase{"QuickResultZeroIsAFailure", "F0 52 00 00 45 0A 00 F7", {}, {false}, {}},
        ReportCase{"FullTime", "F0 52 00 00 45 0B 03 14 F7", {}, {}, {{3, 20}}},
        ReportCase{"PadStateIsNoTestReport", "F0 52 00 00 45 03 00 01 F7", {}, {}, {}},
        ReportCase{"UnknownType", "F0 52 00 00 45 3F 01 F7", {}, {}, {}},
        ReportCase{"TimeWithoutMinutes", "F0 52 00 00 45 0B 03 F7", {}, {}, {}}),
    test_support::RowName());

}  // namespace
}  // namespace providers
