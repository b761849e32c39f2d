// The SD card test dialog's state without widgets: its steps, what they send to the
// simulated device, the device's reports, and the running test's animation on virtual
// time.

#include "ui/sd_card_test/sd_card_test_state.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <ostream>

#include "support/bytes.h"
#include "support/graph/connected_fixture.h"

namespace ui {
namespace {

using providers::SdCardTestProgress;
using providers::SdCardTestTime;

// --- steps over the simulated device --------------------------------------------------------

// The device has asked to confirm a test (the quick test's question, or the full test's
// estimate); the dialog is open on its first step.
class SdCardTestStateTest : public test_support::ConnectedFixture {
 protected:
  // Brings the device to the point where the dialog would open: it connects, requests the test
  // through the service, waits for the device's question, and only then builds the state with the
  // estimate that came with it. Each test calls it first, because sim and state are null until
  // then.
  void open(bool isFull) {
    sim = &connect();
    auto& service = rig.get<providers::SdCardTestService>();
    std::optional<SdCardTestTime> time;
    // Listening starts before the test is requested, so the estimate cannot slip by. The handle is
    // declared after the variable its lambda writes to and is therefore destroyed before it.
    auto timeSeen = service.onTime().listen([&time](const SdCardTestTime& t) { time = t; });
    auto tried = service.tryTest(isFull).listen([](bool) {});
    advance(100);
    // The device identifies the question by a code, 15 for the full test and 14 for the quick one.
    // Only the full test sends an estimate, so the time must be absent for the quick one.
    ASSERT_EQ(sim->device().pendingQuestion(), isFull ? 15 : 14);
    ASSERT_EQ(time.has_value(), isFull);
    // Drops the connection traffic and the test request, so whatever sentHex() holds later was
    // sent after the dialog opened.
    rig.midi.clearTraffic();
    state = std::make_unique<SdCardTestDialogState>(service, time, [this] { ++changes; });
  }

  // Plays the user's clicks ("Execute", "Cancel", "Stop", "OK") and the results the
  // device reports ("pass", "fail"); false once a click has closed the dialog.
  bool play(const std::vector<std::string>& events) {
    for (const auto& event : events) {
      if (event == "pass" || event == "fail") {
        // Handed directly to the state, without the simulated device, which therefore goes on
        // testing. That is why rows with "pass" or "fail" after "Execute" still expect a running
        // test.
        state->takeResult(event == "pass");
        continue;
      }
      // Finds the button by its caption and presses it even if the current step does not offer it,
      // which lets a row check that such a press is ignored.
      for (auto button : {SdCardTestButton::execute, SdCardTestButton::cancel, SdCardTestButton::stop,
                          SdCardTestButton::ok}) {
        // press() returns true when the click closes the dialog. Playing ends there, and later
        // events would not be used.
        if (buttonCaption(button) == event && state->press(button)) return false;
      }
    }
    return true;
  }

  // The answers a click sent run to their end on their own (and hold themselves until
  // then): let the device's acknowledgements arrive before the loop goes.
  void TearDown() override {
    advance(10'000);
    ConnectedFixture::TearDown();
  }

  sim::Session* sim = nullptr;
  std::unique_ptr<SdCardTestDialogState> state;
  int changes = 0;
};

struct StepCase {
  const char* name;
  friend std::ostream& operator<<(std::ostream& out, const StepCase& c) { return out << c.name; }
  bool isFull;
  std::vector<std::string> events;
  std::optional<SdCardTestStep> step;  // none: the dialog has closed
  bool running;                         // the device is testing afterwards
  std::optional<int> question;          // the device still waits for this answer
  bool sent;                            // the editor sent the device anything
};

// Adds the parameter through WithParamInterface, because the fixture is already a googletest test
// and TestWithParam would bring in that base a second time.
class SdCardTestSteps : public SdCardTestStateTest, public ::testing::WithParamInterface<StepCase> {};

TEST_P(SdCardTestSteps, FollowTheClicksAndResultsAndAnswerTheDevice) {
  const StepCase& c = GetParam();
  open(c.isFull);
  // From here on the name means this flag and hides the fixture's open(), so the dialog has to be
  // opened before this line.
  const bool open = play(c.events);
  EXPECT_EQ(open, c.step.has_value());
  if (c.step) {
    EXPECT_EQ(state->step(), *c.step);
  }
  // The answers travel to the simulated device over virtual time. Without this wait the checks
  // below would see the device as it was before the clicks.
  advance(500);
  EXPECT_EQ(sim->device().testRunning(), c.running);
  EXPECT_EQ(sim->device().pendingQuestion(), c.question);
  // Holds only traffic since open() cleared it, so an empty list means that no click sent an
  // answer.
  EXPECT_EQ(!rig.midi.sentHex().empty(), c.sent);
}

constexpr auto kConfirm = SdCardTestStep::executionConfirm;
constexpr auto kTesting = SdCardTestStep::testing;
constexpr auto kResult = SdCardTestStep::testResult;
constexpr auto kStop = SdCardTestStep::cancelConfirm;

// Taking a result sends nothing. With {"pass"} alone the full test's question 15 is still pending
// and no test runs, and after {"Execute", "pass", "OK"} the device keeps running, since this OK
// only closes the dialog. The OK under the stop question does stop the test. In the last row both
// clicks belong to other steps, so question 14 stays open.
INSTANTIATE_TEST_SUITE_P(
    Runs, SdCardTestSteps,
    ::testing::Values(
        StepCase{"QuickExecuteStartsTheTest", false, {"Execute"}, kTesting, true, std::nullopt, true},
        StepCase{"FullExecuteStartsTheTest", true, {"Execute"}, kTesting, true, std::nullopt, true},
        StepCase{"QuickCancelAnswersNoAndCloses", false, {"Cancel"}, std::nullopt, false, std::nullopt, true},
        StepCase{"FullCancelAnswersNoAndCloses", true, {"Cancel"}, std::nullopt, false, std::nullopt, true},
        StepCase{"StopOnlyAsks", false, {"Execute", "Stop"}, kStop, true, std::nullopt, true},
        StepCase{"StopThenCancelGoesBackToTheTest", false, {"Execute", "Stop", "Cancel"}, kTesting, true,
                 std::nullopt, true},
        StepCase{"QuickStopThenOkStopsTheTest", false, {"Execute", "Stop", "OK"}, std::nullopt, false,
                 std::nullopt, true},
        StepCase{"FullStopThenOkStopsTheTest", true, {"Execute", "Stop", "OK"}, std::nullopt, false, std::nullopt,
                 true},
        StepCase{"AResultEndsTheTesting", false, {"Execute", "pass"}, kResult, true, std::nullopt, true},
        StepCase{"AResultReplacesTheStopQuestion", false, {"Execute", "Stop", "fail"}, kResult, true, std::nullopt,
                 true},
        StepCase{"AResultBeforeTheAnswerIsShownToo", true, {"pass"}, kResult, false, 15, false},
        StepCase{"OkAfterTheResultClosesAndSendsNothingMore", false, {"Execute", "pass", "OK"}, std::nullopt, true,
                 std::nullopt, true},
        StepCase{"ButtonsTheStepDoesNotHaveDoNothing", false, {"Stop", "OK"}, kConfirm, false, 14, false}),
    test_support::RowName());

TEST_F(SdCardTestStateTest, TheAnswersCarryTheTestsQuestionCode) {
  open(false);
  ASSERT_FALSE(state->press(SdCardTestButton::execute));
  advance(10);
  ASSERT_FALSE(rig.midi.sentHex().empty());
  // The byte 0E is 14, the quick test's question code that open() saw pending, and the 01 after it
  // is the answer that Execute gives.
  EXPECT_EQ(rig.midi.sentHex().front(), "F0 52 00 00 31 12 0E 01 F7");
}

TEST_F(SdCardTestStateTest, ProgressIsKeptThroughTheStopQuestionAndUnderTheResult) {
  open(false);
  state->takeProgress({std::nullopt, std::nullopt, 10});  // taken before the test runs, too
  EXPECT_EQ(state->progress().value, 10);
  ASSERT_FALSE(state->press(SdCardTestButton::execute));
  state->takeProgress({9, 31, 40});
  // Goes to the stop question and back without new progress in between, so the values checked
  // below must have been kept by the state itself.
  ASSERT_FALSE(state->press(SdCardTestButton::stop));
  ASSERT_FALSE(state->press(SdCardTestButton::cancel));
  EXPECT_EQ(state->step(), kTesting);
  EXPECT_EQ(state->progress(), (SdCardTestProgress{9, 31, 40}));
  state->takeResult(false);
  EXPECT_EQ(state->progress(), (SdCardTestProgress{9, 31, 40}));
  EXPECT_EQ(resultText(state->result()), "Result: Fail");
}

TEST_F(SdCardTestStateTest, ListensToTheDevicesReportsItself) {
  open(false);
  // Set before the test is started, so that the failing result can only have come from the device:
  // this test never calls takeResult() or takeProgress().
  sim->device().setTestsPass(false);
  ASSERT_FALSE(state->press(SdCardTestButton::execute));
  // Steps through virtual time until the result step appears, for 60 seconds at most, so a missing
  // report fails the check below and does not hang the test.
  for (int waited = 0; waited < 60'000 && state->step() != kResult; waited += 100) advance(100);
  EXPECT_EQ(state->step(), kResult);
  EXPECT_EQ(state->progress().value, 100);
  EXPECT_EQ(state->result(), false);
}

// --- the running test's animation --------------------------------------------------------------

TEST_F(SdCardTestStateTest, TheTestingTextGoesThroughItsFourFormsEveryFourSeconds) {
  open(false);
  ASSERT_FALSE(state->press(SdCardTestButton::execute));
  // Measured from the press that starts the test, because that moment begins the animation's first
  // period.
  const long start = now();
  std::vector<std::pair<long, std::string>> seen;
  // Nine samples, one second apart, cover two full rounds of four and the start of a third. Each
  // sample is taken before the advance, so the first one sees phase 0 at time 0.
  for (int i = 0; i <= 8; ++i) {
    seen.emplace_back(now() - start, testingText(state->testingPhase()));
    advance(1000);
  }
  using P = std::pair<long, std::string>;
  EXPECT_THAT(seen, ::testing::ElementsAre(P{0, "Testing   "}, P{1000, "Testing.  "}, P{2000, "Testing.. "},
                                           P{3000, "Testing..."}, P{4000, "Testing   "}, P{5000, "Testing.  "},
                                           P{6000, "Testing.. "}, P{7000, "Testing..."}, P{8000, "Testing   "}));
  // Seven letters plus three places for dots or spaces give the same length in each form.
  for (const auto& [at, text] : seen) EXPECT_EQ(text.size(), 10u) << at;
}

TEST_F(SdCardTestStateTest, TheAnimationStopsOutsideTheTestAndStartsAgainFromItsFirstForm) {
  open(false);
  ASSERT_FALSE(state->press(SdCardTestButton::execute));
  // Ticks fall at 1000 and 2000, which gives phase 2 and leaves the running period half used. That
  // half would show up below if the old rhythm went on after the return.
  advance(2500);
  ASSERT_EQ(state->testingPhase(), 2);
  ASSERT_FALSE(state->press(SdCardTestButton::stop));
  advance(5000);
  EXPECT_EQ(state->testingPhase(), 2) << "no animation under the stop question";

  ASSERT_FALSE(state->press(SdCardTestButton::cancel));
  // The stop question froze the phase at 2. Only the return to the test sets it back to 0, and the
  // next tick then comes after exactly 1000 ms.
  EXPECT_EQ(state->testingPhase(), 0);
  advance(999);
  EXPECT_EQ(state->testingPhase(), 0) << "a whole period from the return, not from the old rhythm";
  advance(1);
  EXPECT_EQ(state->testingPhase(), 1);

  state->takeResult(true);
  advance(5000);
  EXPECT_EQ(state->testingPhase(), 1) << "no animation under the result";
}

TEST_F(SdCardTestStateTest, GoingAwayEndsTheAnimationsTimer) {
  open(false);
  const std::size_t before = loop.pendingTimers();
  ASSERT_FALSE(state->press(SdCardTestButton::execute));
  advance(10);
  // Counted right before the state goes, with no time passing until the next count, so no other
  // timer can expire in between. The difference of one is the animation's timer.
  const std::size_t whileTesting = loop.pendingTimers();
  state.reset();
  EXPECT_EQ(loop.pendingTimers(), whileTesting - 1);
  EXPECT_GE(whileTesting, before);
}

}  // namespace
}  // namespace ui
