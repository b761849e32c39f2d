/*
 * Checks the editor's answers to yes/no questions that the device raises. A test raises a question
 * on the simulated device, sends the answer through the service and reads both the bytes sent and
 * the result stream. That stream gives true when the device accepts, false when it refuses, and an
 * error for each attempt that runs out of time.
 */
#include "providers/device/parameter/dialog_yes_no_service.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "support/bytes.h"
#include "support/graph/connected_fixture.h"

namespace providers {
namespace {

using parameter::DialogYesNoOption;
using test_support::StreamProbe;
using ::testing::ElementsAre;

class DialogYesNoTest : public test_support::ConnectedFixture {
 protected:
  DialogYesNoService& dialog() { return rig.get<DialogYesNoService>(); }
  StreamProbe<bool> answered;
  core::SubscriptionBag subs;
};

TEST_F(DialogYesNoTest, TheAnswerCarriesTheQuestionAndTheOption) {
  auto& device = connect();
  device.device().raiseError(kQuestionSdQuickTest);
  // Gives the question time to travel before it is answered.
  advance(10);
  subs.add(answered.listen(dialog().sendRequest(kQuestionSdQuickTest, DialogYesNoOption::no)));
  advance(100);
  EXPECT_THAT(rig.midi.sentHex(), ElementsAre("F0 52 00 00 31 12 0E 00 F7"));
  EXPECT_THAT(answered.values, ElementsAre(true));
  // The 18 in the reply is the 0x12 of the request above, where 0E is the question and 00 the
  // option.
  EXPECT_TRUE(log.contains("Receive respondence: [240, 82, 0, 0, 0, 18, 247]"));
}

TEST_F(DialogYesNoTest, AnAnswerToNoQuestionIsRefused) {
  connect();
  // No question was raised first, so the device refuses; a refusal is not retried.
  subs.add(answered.listen(dialog().sendRequest(kQuestionResample, DialogYesNoOption::others)));
  advance(100);
  EXPECT_THAT(rig.midi.sentHex(), ElementsAre("F0 52 00 00 31 12 06 02 F7"));
  EXPECT_THAT(answered.values, ElementsAre(false));
}

// A device that takes 30 s to acknowledge: with the usual limit the answer is sent six
// times and fails; with a zero limit it is sent once and waits.
struct LimitCase {
  const char* name;
  // An empty value and zero differ: the first keeps the usual limit, the second turns it off.
  std::optional<core::Duration> timeLimit;
  std::size_t sends;
  std::size_t errors;
  std::vector<bool> values;
};

class DialogYesNoLimit : public DialogYesNoTest, public ::testing::WithParamInterface<LimitCase> {};

TEST_P(DialogYesNoLimit, ZeroWaitsForEver) {
  auto& device = connect();
  device.device().raiseError(kQuestionResample);
  advance(10);
  // Set after connect(), which would otherwise have to wait for the slow replies as well.
  device.responder().faults().replyDelayMs = 30'000;
  subs.add(answered.listen(dialog().sendRequest(kQuestionResample, DialogYesNoOption::others, GetParam().timeLimit)));
  // Longer than the 30 s delay, so the single request of the zero case gets its answer. In the
  // usual case the late replies add no value.
  advance(40'000);
  EXPECT_EQ(rig.midi.sentHex().size(), GetParam().sends);
  EXPECT_EQ(answered.errors.size(), GetParam().errors);
  EXPECT_EQ(answered.values, GetParam().values);
  EXPECT_EQ(answered.done, 1);
}

INSTANTIATE_TEST_SUITE_P(Limits, DialogYesNoLimit,
                         ::testing::Values(LimitCase{"Usual", std::nullopt, 6u, 6u, {}},
                                           LimitCase{"Zero", core::Duration::zero(), 1u, 0u, {true}}),
                         test_support::RowName());

}  // namespace
}  // namespace providers
