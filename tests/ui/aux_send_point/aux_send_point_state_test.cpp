// The aux send point dialog without widgets: its rows per model, and its state over the
// simulated device.

#include "ui/aux_send_point/aux_send_point_state.h"

#include <gtest/gtest.h>

#include <ostream>

#include "models/parameter/parameter_change.h"
#include "support/bytes.h"
#include "support/graph/connected_fixture.h"

namespace ui {
namespace {

using midi::DeviceType;
using providers::AuxPrePostState;
using providers::AuxPrePostTable;

// Checks the dialog's logic without widgets, in two stages. First auxSendPointView() turns a table
// and a model into rows, which are compared with written-down cases. Then AuxSendPointDialogState
// runs over the simulated device: a choice goes out as a parameter change, and the view is read
// again after virtual time has passed. Tables and view columns are indexed by bus and then
// channel, while choose() and change() take the channel first, so swapping the two would address
// another row.
constexpr AuxPrePostState pre = AuxPrePostState::pre;
constexpr AuxPrePostState post = AuxPrePostState::post;

// --- the rows -----------------------------------------------------------------------

struct RowsCase {
  const char* name;
  friend std::ostream& operator<<(std::ostream& out, const RowsCase& c) { return out << c.name; }
  DeviceType type;
  // Indexed by bus, then channel. It may be empty, have more rows than the two buses shown, or
  // have rows shorter than the model's channel count.
  AuxPrePostTable table;
  int height;
  // Its length is also the row count expected on both buses.
  std::vector<std::string> channelLabels;
  // Both inner vectors must be as long as channelLabels, since the test indexes them by the same
  // channel.
  std::array<std::vector<AuxPrePostState>, 2> states;  // per bus, per channel
};

class AuxSendPointRows : public ::testing::TestWithParam<RowsCase> {};

// A row also carries its own bus and channel, and these must match the place where it stands in
// the view.
TEST_P(AuxSendPointRows, ListEveryChannelOfTheModelOnBothBusesWithTheTablesStateOrPre) {
  const RowsCase& c = GetParam();
  const AuxSendPointView view = auxSendPointView(c.table, c.type);
  EXPECT_EQ(view.height, c.height);
  for (std::size_t bus = 0; bus < 2; ++bus) {
    const auto& column = view.columns[bus];
    // Ends the test on a wrong count before the loop can read past the case's labels and states.
    ASSERT_EQ(column.size(), c.channelLabels.size());
    for (std::size_t channel = 0; channel < column.size(); ++channel) {
      const AuxSendPointRow& row = column[channel];
      EXPECT_EQ(row.channel, static_cast<int>(channel));
      EXPECT_EQ(row.bus, static_cast<int>(bus));
      EXPECT_EQ(row.channelLabel, c.channelLabels[channel]);
      EXPECT_EQ(row.paramName, channel == 0 ? (bus == 0 ? "AUX1 SEND" : "AUX2 SEND") : "") << row.channelLabel;
      EXPECT_EQ(row.state, c.states[bus][channel]) << "bus " << bus << ", " << row.channelLabel;
    }
  }
}

const std::vector<std::string> sixChannels{"CH1", "CH2", "CH3", "CH4", "CH5", "CH6"};
const std::vector<std::string> eightChannels{"CH1", "CH2", "CH3", "CH4", "CH5", "CH6", "CH7", "CH8"};

// The third row of MirelFromItsDump is post throughout, so it would show up if it leaked into a
// column. In MirelMaxWithAShorterTable, AUX1 has six entries, so CH7 and CH8 fall back to pre, and
// AUX2 has one, so only CH1 is post and the other seven are pre.
INSTANTIATE_TEST_SUITE_P(
    Models, AuxSendPointRows,
    ::testing::Values(
        RowsCase{"MirelBeforeAnyDump", DeviceType::mirel, {}, 376, sixChannels,
                 {{{pre, pre, pre, pre, pre, pre}, {pre, pre, pre, pre, pre, pre}}}},
        RowsCase{"MirelMaxBeforeAnyDump", DeviceType::mirelMax, {}, 452, eightChannels,
                 {{{pre, pre, pre, pre, pre, pre, pre, pre}, {pre, pre, pre, pre, pre, pre, pre, pre}}}},
        // The third row is held by the service and shown nowhere.
        RowsCase{"MirelFromItsDump", DeviceType::mirel,
                 {{post, pre, pre, pre, pre, post},
                  {pre, pre, post, pre, pre, pre},
                  {post, post, post, post, post, post}},
                 376, sixChannels,
                 {{{post, pre, pre, pre, pre, post}, {pre, pre, post, pre, pre, pre}}}},
        RowsCase{"MirelMaxFromItsDump", DeviceType::mirelMax,
                 {{pre, pre, pre, pre, pre, pre, pre, post}, {post, pre, pre, pre, pre, pre, post, pre}, {}},
                 452, eightChannels,
                 {{{pre, pre, pre, pre, pre, pre, pre, post}, {post, pre, pre, pre, pre, pre, post, pre}}}},
        // A Mirel's table read while a MirelMax is shown: the channels it lacks read pre.
        RowsCase{"MirelMaxWithAShorterTable", DeviceType::mirelMax,
                 {{post, post, post, post, post, post}, {post}}, 452, eightChannels,
                 {{{post, post, post, post, post, post, pre, pre}, {post, pre, pre, pre, pre, pre, pre, pre}}}}),
    test_support::RowName());

// The order matters beyond looks: the dropdown's entries are chosen by index, and entry 1 has to
// be Post Fader.
TEST(AuxSendPointChoices, ArePreFaderThenPostFader) {
  const auto& choices = auxSendPointChoices();
  ASSERT_EQ(choices.size(), 2u);
  EXPECT_EQ(choices[0].label, "Pre Fader");
  EXPECT_EQ(choices[0].value, pre);
  EXPECT_EQ(choices[1].label, "Post Fader");
  EXPECT_EQ(choices[1].value, post);
}

// --- over the simulated device -------------------------------------------------------

class AuxSendPointStateTest : public test_support::ConnectedFixture {
 protected:
  // Gives the hex text of the exact message, so that sent() can count how often it went out. For
  // CH8 on AUX2 the call is change(7, 1, state).
  static std::string change(int channel, int bus, AuxPrePostState state) {
    return test_support::hexText(parameter::buildParameterChange(parameter::ParameterChange(
        parameter::ParameterType::auxPrePost, parameter::AuxPrePostData(channel, bus, state.code()))));
  }
  // at() throws when the bus or channel is missing, which fails the test instead of reading past
  // the end.
  AuxPrePostState shown(const AuxSendPointDialogState& state, int bus, int channel) const {
    return state.view().value().columns.at(static_cast<std::size_t>(bus)).at(static_cast<std::size_t>(channel)).state;
  }
};

// Uses the last channel of the larger model, index 7, which exists only if the view took the model
// from the device.
TEST_F(AuxSendPointStateTest, OpensWithTheDevicesTableAndModelAndSendsEveryChoiceAlsoAnUnchangedOne) {
  auto& session = connect<providers::AuxPrePostService>(test_support::ofModel(DeviceType::mirelMax));
  // Created after connect(), so the device's table is already there when the first view is read.
  AuxSendPointDialogState state(rig.get<providers::AuxPrePostService>(), *init, rig.get<providers::EditHistoryService>());
  EXPECT_EQ(state.view().value().type, DeviceType::mirelMax);
  ASSERT_EQ(state.view().value().columns[1].size(), 8u);
  const AuxPrePostState before = shown(state, 1, 7);
  EXPECT_EQ(before.code(), session.device().auxPrePost()[1][7]);

  // The opposite of the present state makes the first choice a real change, whatever the device
  // starts with.
  const AuxPrePostState other = before == pre ? post : pre;
  state.choose(7, 1, other);
  // Lets the message reach the device and the new state come back to the view.
  advance(10);
  EXPECT_EQ(shown(state, 1, 7), other);
  EXPECT_EQ(session.device().auxPrePost()[1][7], other.code());
  state.choose(7, 1, other);
  advance(10);
  // One message comes from the change and one from the repeat. A count of 1 would mean that the
  // unchanged choice was dropped.
  EXPECT_EQ(sent(change(7, 1, other)), 2u) << "the entry already chosen is sent again";
}

TEST_F(AuxSendPointStateTest, AChangeMadeOnTheDeviceShowsAtOnce) {
  auto& session = connect<providers::AuxPrePostService>();
  AuxSendPointDialogState state(rig.get<providers::AuxPrePostService>(), *init, rig.get<providers::EditHistoryService>());
  // Taking the opposite of what is shown keeps the test from passing when nothing arrives.
  const AuxPrePostState other = shown(state, 0, 4) == pre ? post : pre;
  // Here the device reports the edit as a single parameter change.
  ASSERT_FALSE(session.device().setAuxPrePostOnDevice(0, 4, other.code(), sim::Report::parameterChange));
  advance(10);
  EXPECT_EQ(shown(state, 0, 4), other);
}

// The device answers nothing in time, so its settings never arrive, yet its ports are
// open: the table stays empty while a choice goes out.
TEST_F(AuxSendPointStateTest, AChoiceBeforeAnyDumpIsSentAndTheRowStillShowsPre) {
  // Set before the device is added, so that even the first request to it gets no answer.
  rig.midi.setDelivery(test_support::neverAnswered());
  rig.midi.addDevice();
  // The services are taken straight from the rig, because this test does not go through connect().
  AuxSendPointDialogState state(rig.get<providers::AuxPrePostService>(),
                                rig.get<providers::DeviceInitializationService>(),
                                rig.get<providers::EditHistoryService>());
  advance(500);
  // Makes sure that only the answers are missing. With the output closed, the choice below could
  // not be sent at all.
  ASSERT_TRUE(rig.midi.isOpen(rig.midi.outputHandleOf()));
  rig.midi.clearTraffic();

  state.choose(2, 1, post);
  advance(10);
  EXPECT_EQ(sent(change(2, 1, post)), 1u);
  // The table is still empty, so CH3 of AUX2 reads as the default. A choice does not fill the
  // table by itself.
  EXPECT_EQ(shown(state, 1, 2), pre);
  EXPECT_TRUE(rig.get<providers::AuxPrePostService>().data().value().empty());
}

}  // namespace
}  // namespace ui
