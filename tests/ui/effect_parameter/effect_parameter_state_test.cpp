// The effect parameter dialog without widgets: its effects and dials, what typed text
// sets, and its state over the simulated device.

#include "ui/effect_parameter/effect_parameter_state.h"

#include <gtest/gtest.h>

#include <ostream>

#include "models/parameter/parameter_change.h"
#include "support/bytes.h"
#include "support/graph/connected_fixture.h"

namespace ui {
namespace {

// --- the dials ------------------------------------------------------------------------

struct DialCase {
  // The name is also what the stream operator prints, so a failing row is reported by its name and
  // not as raw bytes.
  const char* name;
  friend std::ostream& operator<<(std::ostream& out, const DialCase& c) { return out << c.name; }
  int position;
  std::string typeName;
  // In order: position, label, value, minimum, maximum, text, digit limit and the range as text.
  EffectDial dial;
};

class EffectDials : public ::testing::TestWithParam<DialCase> {};

TEST_P(EffectDials, ShowTheValueAtTheirPositionWithTheParametersRangeAndDigitLimit) {
  const DialCase& c = GetParam();
  // The ten values all differ, so a dial that read its neighbour's would fail. 16383 is the
  // largest that two 7-bit parts can hold (127 * 128 + 127).
  const providers::EfxParams values{11, 22, 33, 44, 55, 66, 1500, 77, 16383, 88};
  EXPECT_EQ(effectDial(values, c.position), c.dial);
  // Two dials to an effect: positions 6 and 7 both give 3, the Delay.
  EXPECT_EQ(effectTypes().at(static_cast<std::size_t>(c.position / 2)).typeName, c.typeName);
}

// The digit limit is the length of the maximum: 3 for 100, 4 for 2000. It bounds typing and not
// display, so the Echo's 16383 is shown with five digits.
INSTANTIATE_TEST_SUITE_P(
    Positions, EffectDials,
    ::testing::Values(DialCase{"HallDecay", 0, "Hall", {0, "DECAY", 11, 0, 100, "11", 3, "0\u2013100"}},
                      DialCase{"HallTone", 1, "Hall", {1, "TONE", 22, 0, 100, "22", 3, "0\u2013100"}},
                      DialCase{"RoomDecay", 2, "Room", {2, "DECAY", 33, 0, 100, "33", 3, "0\u2013100"}},
                      DialCase{"RoomTone", 3, "Room", {3, "TONE", 44, 0, 100, "44", 3, "0\u2013100"}},
                      DialCase{"SpringDwell", 4, "Spring", {4, "DWELL", 55, 0, 100, "55", 3, "0\u2013100"}},
                      DialCase{"SpringTone", 5, "Spring", {5, "TONE", 66, 0, 100, "66", 3, "0\u2013100"}},
                      DialCase{"DelayTime", 6, "Delay", {6, "TIME", 1500, 10, 2000, "1500", 4, "10\u20132000 ms"}},
                      DialCase{"DelayFeedback", 7, "Delay", {7, "FEEDBACK", 77, 0, 100, "77", 3, "0\u2013100"}},
                      // A value from the device outside the range is shown as it is.
                      DialCase{"EchoTimeOutOfRange", 8, "Echo", {8, "TIME", 16383, 10, 2000, "16383", 4, "10\u20132000 ms"}},
                      DialCase{"EchoRepeat", 9, "Echo", {9, "REPEAT", 88, 0, 100, "88", 3, "0\u2013100"}}),
    test_support::RowName());

// The value shown is what is sent when the text is no number; min and max are both allowed values.
struct TypedCase {
  const char* name;
  friend std::ostream& operator<<(std::ostream& out, const TypedCase& c) { return out << c.name; }
  std::string text;
  int shown;
  int min;
  int max;
  int sent;
};

class TypedValue : public ::testing::TestWithParam<TypedCase> {};

// Each submission yields a value, whatever the text, so there is no error for the caller to
// handle.
TEST_P(TypedValue, IsTheNumberClampedToTheRangeOrTheValueShown) {
  const TypedCase& c = GetParam();
  EXPECT_EQ(submittedValue(c.text, c.shown, c.min, c.max), c.sent);
}

// The shown values lie inside their ranges, so keeping one cannot be mistaken for clamping: "4x"
// gives 17, neither 4 nor 0. A number too long for an integer still counts as a number and goes to
// the end its sign points to.
INSTANTIATE_TEST_SUITE_P(
    Texts, TypedValue,
    ::testing::Values(TypedCase{"InRange", "42", 17, 0, 100, 42},
                      TypedCase{"ZeroForATimeIsItsMinimum", "0", 500, 10, 2000, 10},
                      TypedCase{"FiveForATimeIsItsMinimum", "5", 500, 10, 2000, 10},
                      TypedCase{"AboveTheMaximum", "2500", 500, 10, 2000, 2000},
                      TypedCase{"LeadingZeros", "0070", 5, 0, 100, 70},
                      TypedCase{"EmptyKeepsTheValueShown", "", 17, 0, 100, 17},
                      TypedCase{"NotANumberKeepsTheValueShown", "4x", 17, 0, 100, 17},
                      TypedCase{"SignOnly", "-", 17, 0, 100, 17},
                      TypedCase{"Negative", "-5", 500, 10, 2000, 10},
                      TypedCase{"Plus", "+50", 17, 0, 100, 50},
                      TypedCase{"TwoSigns", "+-5", 17, 0, 100, 17},
                      TypedCase{"BeyondAnyInteger", "99999999999999999999999", 17, 0, 100, 100},
                      TypedCase{"NegativeBeyondAnyInteger", "-99999999999999999999999", 500, 10, 2000, 10}),
    test_support::RowName());

// The text told is empty when nothing was clamped, which the dialog state uses to clear an earlier
// notice.
struct ClampedCase {
  const char* name;
  friend std::ostream& operator<<(std::ostream& out, const ClampedCase& c) { return out << c.name; }
  int position;
  std::string text;
  std::string told;
};

class ClampedValue : public ::testing::TestWithParam<ClampedCase> {};

// Takes the position instead of a range, since the notice also needs the effect's name, the dial's
// label and the unit.
TEST_P(ClampedValue, IsToldWithTheRangeOnlyWhenTheNumberWasOutOfIt) {
  EXPECT_EQ(clampedText(GetParam().position, GetParam().text), GetParam().told);
}

// Both ends belong to the range, so 100 for a DECAY and 10 for a TIME say nothing. Empty text says
// nothing either: it keeps the value shown, and no number was changed.
INSTANTIATE_TEST_SUITE_P(
    Texts, ClampedValue,
    ::testing::Values(ClampedCase{"AboveATime", 6, "9999", "Delay TIME goes from 10 to 2000 ms: 9999 was set to 2000."},
                      ClampedCase{"BelowATime", 8, "5", "Echo TIME goes from 10 to 2000 ms: 5 was set to 10."},
                      ClampedCase{"AboveAnAmount", 0, "999", "Hall DECAY goes from 0 to 100: 999 was set to 100."},
                      ClampedCase{"InRange", 0, "100", ""},
                      ClampedCase{"TheMinimum", 6, "10", ""},
                      ClampedCase{"NotANumber", 6, "", ""}),
    test_support::RowName());

// --- over the simulated device -------------------------------------------------------

class EffectParameterStateTest : public test_support::ConnectedFixture {
 protected:
  // Splits the value as the message carries it, low 7 bits first: 2000 becomes 80 and 15, as 15 *
  // 128 + 80 = 2000.
  static std::string change(int efx, int param, int value) {
    return test_support::hexText(parameter::buildParameterChange(parameter::ParameterChange(
        parameter::ParameterType::efxParam, parameter::EfxParamData(efx, param, value & 0x7F, value >> 7))));
  }
};

TEST_F(EffectParameterStateTest, OpensWithTheDevicesValuesAndSendsEachStepAndEachTypedValue) {
  auto& session = connect<providers::EfxParamService>();
  EffectParameterDialogState state(rig.get<providers::EfxParamService>(), rig.get<providers::EditHistoryService>());
  // connect() creates the service before the start-up dump, so the state made afterwards finds the
  // values already there.
  EXPECT_EQ(state.values().value(), session.device().efxParams());

  // The position splits into effect and parameter: 9 / 2 is 4 and 9 % 2 is 1.
  state.change(9, 30);  // Echo REPEAT: effect 4, parameter 1
  state.submit(6, "0");  // Delay TIME
  state.submit(7, "");   // Delay FEEDBACK: sent again as it is
  // Not changed by the edits above: the empty text submits the value shown, which is the one the
  // device already holds.
  const int feedback = session.device().efxParams()[7];
  advance(10);
  // Exactly one message for each edit. The three go to different parameters, and all must arrive
  // although no time passed between them.
  EXPECT_EQ(sent(change(4, 1, 30)), 1u);
  EXPECT_EQ(sent(change(3, 0, 10)), 1u);
  EXPECT_EQ(sent(change(3, 1, feedback)), 1u);
  EXPECT_EQ(session.device().efxParams()[9], 30);
  EXPECT_EQ(session.device().efxParams()[6], 10);
  EXPECT_EQ(state.dial(6).text, "10");
  EXPECT_EQ(state.dial(9).value, 30);
}

TEST_F(EffectParameterStateTest, ATypedValueOutOfRangeIsSetToTheEndAndSaysSoUntilTheNextEdit) {
  auto& session = connect<providers::EfxParamService>();
  EffectParameterDialogState state(rig.get<providers::EfxParamService>(), rig.get<providers::EditHistoryService>());
  // Clamped to 2000 before it is sent; the notice keeps the number as it was typed.
  state.submit(6, "9999");
  advance(10);
  EXPECT_EQ(session.device().efxParams()[6], 2000);
  EXPECT_EQ(state.notice().value(), "Delay TIME goes from 10 to 2000 ms: 9999 was set to 2000.");
  state.submit(6, "1500");
  advance(10);
  // A number within the range takes the earlier notice away.
  EXPECT_EQ(state.notice().value(), "");
  // No time passes before the drag step, so the clamped 100 must still reach the device although
  // the next edit has already cleared its notice.
  state.submit(0, "150");
  state.change(1, 20);
  advance(10);
  EXPECT_EQ(session.device().efxParams()[0], 100);
  EXPECT_EQ(state.notice().value(), "") << "a drag step is the next edit";
}

TEST_F(EffectParameterStateTest, AChangeMadeOnTheDeviceShowsAtOnce) {
  auto& session = connect<providers::EfxParamService>();
  EffectParameterDialogState state(rig.get<providers::EfxParamService>(), rig.get<providers::EditHistoryService>());
  // Reported through advPatchData, where the dialog's own test uses a single parameter change: a
  // new value must reach the dial either way.
  ASSERT_FALSE(session.device().setEfxParamOnDevice(8, 1234, sim::Report::advPatchData));
  advance(10);
  EXPECT_EQ(state.dial(8).text, "1234");
}

// No device is connected here, so the service has no values yet. The state must still give ten
// dials, and a TIME shows 0 rather than its minimum of 10, since a shown value is not clamped.
TEST_F(EffectParameterStateTest, BeforeTheFirstDumpEveryDialShowsZero) {
  EffectParameterDialogState state(rig.get<providers::EfxParamService>(), rig.get<providers::EditHistoryService>());
  advance(10);
  for (int position = 0; position < 10; ++position) EXPECT_EQ(state.dial(position).text, "0") << position;
}

}  // namespace
}  // namespace ui
