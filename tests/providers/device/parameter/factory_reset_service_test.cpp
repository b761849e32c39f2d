/*
 * Runs the factory reset conversation against a simulated device and checks the bytes sent, the
 * results streamed back and the settings table afterwards. A test calls start() first, which
 * connects, fetches the service and begins recording device errors; the device's question arrives
 * on that error stream and not as the result of tryReset(). confirmReset() then sends the user's
 * answer, and an accepted yes leads on to a new settings dump request followed by the date/time.
 * Time moves through advance() alone, so each expectation describes the state at a known moment.
 */
#include "providers/device/parameter/factory_reset_service.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "providers/device/device_error_service.h"
#include "support/bytes.h"
#include "support/graph/connected_fixture.h"

namespace providers {
namespace {

using parameter::CommonSetting;
using parameter::ParameterType;
using test_support::StreamProbe;
using ::testing::ElementsAre;

constexpr const char* kResetCommand = "F0 52 00 00 31 0A F7";
constexpr const char* kDumpRequest = "F0 52 00 00 2B F7";

class FactoryResetTest : public test_support::ConnectedFixture {
 protected:
  sim::Session& start() {
    auto& device = connect();
    // The pointer is null until this line has run, so a test has to call start() before it uses
    // reset. Errors are recorded from here on, ahead of any tryReset(), so that the question
    // cannot slip by unheard.
    reset = &rig.get<FactoryResetService>();
    subs.add(errors.listen(rig.get<DeviceErrorService>().onReceived()));
    return device;
  }
  // The sent messages, the date/time change shown by its type alone.
  std::vector<std::string> sentKinds() const {
    std::vector<std::string> out;
    // A search with rfind from position 0 can match at the start only, which makes this a prefix
    // test. The answer "F0 52 00 00 31 12 03 01 F7" differs from the prefix at its sixth byte and
    // is kept in full.
    for (const auto& h : rig.midi.sentHex()) out.push_back(h.rfind("F0 52 00 00 31 00 ", 0) == 0 ? "dateTime" : h);
    return out;
  }

  FactoryResetService* reset = nullptr;
  StreamProbe<DeviceError> errors;
  core::SubscriptionBag subs;
};

TEST_F(FactoryResetTest, TheCommandIsAcknowledgedAndTheDeviceAsksForConfirmation) {
  start();
  StreamProbe<bool> tried;
  subs.add(tried.listen(reset->tryReset()));
  advance(100);
  EXPECT_THAT(tried.values, ElementsAre(true));
  EXPECT_THAT(rig.midi.sentHex(), ElementsAre(kResetCommand));
  EXPECT_THAT(errors.values, ElementsAre(DeviceError{kQuestionFactoryReset}));
}

struct ConfirmCase {
  const char* name;
  bool asked;      // the device asked (tryReset first)
  bool confirmed;  // the user's answer
  std::vector<std::string> sent;
  bool result;
  int batteryType;  // as the settings table shows it afterwards
};

class FactoryResetConfirm : public FactoryResetTest, public ::testing::WithParamInterface<ConfirmCase> {};

TEST_P(FactoryResetConfirm, AnswersThenRereadsTheSettingsOnlyWhenResetConfirmed) {
  auto& device = start();
  auto& parameters = rig.get<ParameterService>();
  device.device().set(ParameterType::batteryType, std::nullopt, 1);  // changed on the device: not the default
  if (GetParam().asked) subs.add(reset->tryReset().listen([](bool) {}));
  advance(100);
  // The rows that expect 1 at the end prove something only if the table held 1 before the answer.
  // In the confirmed row the later 0 then shows that the settings were read again.
  ASSERT_EQ(parameters.value(ParameterType::batteryType), 1);
  rig.midi.clearTraffic();

  StreamProbe<bool> confirmed;
  subs.add(confirmed.listen(reset->confirmReset(kQuestionFactoryReset, GetParam().confirmed)));
  advance(500);
  EXPECT_EQ(sentKinds(), GetParam().sent);
  EXPECT_THAT(confirmed.values, ElementsAre(GetParam().result));
  EXPECT_EQ(confirmed.done, 1);
  EXPECT_EQ(parameters.value(ParameterType::batteryType), GetParam().batteryType);
}

INSTANTIATE_TEST_SUITE_P(
    Answers, FactoryResetConfirm,
    ::testing::Values(
        ConfirmCase{"ConfirmedAndAcknowledged", true, true, {"F0 52 00 00 31 12 03 01 F7", kDumpRequest, "dateTime"}, true, 0},
        ConfirmCase{"Declined", true, false, {"F0 52 00 00 31 12 03 00 F7"}, false, 1},
        // Without a question waiting the device refuses the answer: nothing is read again.
        ConfirmCase{"ConfirmedButRefused", false, true, {"F0 52 00 00 31 12 03 01 F7"}, false, 1},
        ConfirmCase{"DeclinedAndRefused", false, false, {"F0 52 00 00 31 12 03 00 F7"}, false, 1}),
    test_support::RowName());

TEST_F(FactoryResetTest, AFailedStepEndsTheConfirmationWithOneError) {
  auto& device = start();
  subs.add(reset->tryReset().listen([](bool) {}));
  advance(100);
  rig.midi.clearTraffic();
  StreamProbe<bool> confirmed;
  subs.add(confirmed.listen(reset->confirmReset(kQuestionFactoryReset, true)));
  advance(0);  // the answer is out; the device goes silent before the settings are asked for
  ASSERT_THAT(rig.midi.sentHex(), ElementsAre("F0 52 00 00 31 12 03 01 F7"));
  device.responder().faults().silent = true;
  // Ten seconds outlast a request with the default limits, which gives up after six attempts of
  // 1000 ms.
  advance(10'000);
  EXPECT_TRUE(confirmed.values.empty());
  EXPECT_EQ(confirmed.errors.size(), 1u);
  EXPECT_EQ(confirmed.done, 1);
  // The first and last messages are compared, not the whole list, so the number of times the dump
  // request was repeated stays open.
  EXPECT_EQ(sentKinds().front(), "F0 52 00 00 31 12 03 01 F7");
  EXPECT_EQ(sentKinds().back(), kDumpRequest);  // the date/time never went out
}

}  // namespace
}  // namespace providers
