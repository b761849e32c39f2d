// The MIDI monitor window's state without widgets: what its rows show, what Pause,
// Clear, the filters and Save do, and that it lets go of the link's tap when it goes.

#include "ui/midi_monitor/midi_monitor_state.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "support/bytes.h"
#include "support/loop/loop_fixture.h"

namespace ui {
namespace {

using test_support::hex;
using traffic_log::Direction;

monitor::TrafficFilter hidingKeepAlives() {
  monitor::TrafficFilter filter;
  filter.hideKeepAlives = true;
  return filter;
}
monitor::TrafficFilter onlyIn() {
  monitor::TrafficFilter filter;
  filter.showOut = false;
  return filter;
}

// The keep-alive and its acknowledgement share the code 0B. The acknowledgement has 00 where the
// outgoing message has 31, with the code it answers right after it, which is how an IN row can
// name what it acknowledges.
constexpr const char* kKeepAlive = "F0 52 00 00 31 0B F7";
constexpr const char* kKeepAliveAck = "F0 52 00 00 00 0B F7";
constexpr const char* kBatteryType = "F0 52 00 00 31 01 02 F7";

class MidiMonitorStateTest : public test_support::LoopFixture {
 protected:
  // Goes through the tap, not straight to the state, so a message is recorded only while the state
  // is attached. The row's time comes from the fixture's virtual clock, so two passes without an
  // advance between them carry the same time.
  void pass(Direction direction, const char* bytes) { tap.pass(direction, hex(bytes)); }
  // Each shown row as "time dir meaning".
  std::vector<std::string> rows() const {
    // Reads through rowCount() and row(), which see only what the current filter lets through, so
    // the same helper checks both recording and filtering.
    std::vector<std::string> out;
    for (std::size_t i = 0; i < state->rowCount(); ++i) {
      const MonitorRow row = state->row(i);
      out.push_back(row.time + " " + row.direction + " " + row.meaning);
    }
    return out;
  }

  providers::TrafficTap tap;
  int changes = 0;
  // Declared last because members are destroyed in reverse order: the state goes first, while the
  // tap it is attached to and the counter its callback increments still exist.
  std::unique_ptr<MidiMonitorState> state = std::make_unique<MidiMonitorState>(tap, [this] { ++changes; });
};

TEST_F(MidiMonitorStateTest, RowsShowTimeDirectionMeaningAndBytes) {
  // The clock starts at 0 and counts milliseconds, so 1500 is shown as "1.500" and the further 12
  // make the second row "1.512".
  advance(1500);
  pass(Direction::out, kBatteryType);
  advance(12);
  pass(Direction::in, "F0 52 00 00 00 01 F7");

  ASSERT_EQ(state->rowCount(), 2u);
  const MonitorRow first = state->row(0);
  EXPECT_EQ(first.time, "1.500");
  EXPECT_EQ(first.direction, "OUT");
  EXPECT_EQ(first.meaning, "parameter change batteryType = 2");
  EXPECT_EQ(first.hex, kBatteryType);
  EXPECT_THAT(rows(), ::testing::ElementsAre("1.500 OUT parameter change batteryType = 2",
                                             "1.512 IN acknowledgement batteryType"));
  EXPECT_EQ(state->statusText(), "2 messages");
  // One callback for each message passed. Building the state in the fixture has not called it.
  EXPECT_EQ(changes, 2);
}

TEST_F(MidiMonitorStateTest, PauseLetsGoOfTheTapAndResumeTakesItAgain) {
  pass(Direction::out, kBatteryType);
  state->setPaused(true);
  EXPECT_FALSE(tap.attached());
  pass(Direction::out, kKeepAlive);  // passes unseen
  // The count stays at 1 although two messages have passed, because a paused state is detached
  // from the tap and does not catch up later. The noun is singular for exactly one.
  EXPECT_EQ(state->statusText(), "1 message · paused");
  state->setPaused(false);
  EXPECT_TRUE(tap.attached());
  // An acknowledgement is named from its own bytes: its keep-alive went by during the pause and is
  // not in the record, yet the row still reads "acknowledgement keepAlive".
  pass(Direction::in, kKeepAliveAck);
  EXPECT_THAT(rows(), ::testing::ElementsAre("0.000 OUT parameter change batteryType = 2",
                                             "0.000 IN acknowledgement keepAlive"));
}

TEST_F(MidiMonitorStateTest, TheFiltersHideRowsUntilTheyAreTurnedOff) {
  pass(Direction::out, kKeepAlive);
  pass(Direction::in, kKeepAliveAck);
  pass(Direction::out, kBatteryType);
  // Only a change of this number matters, so the tests compare it for inequality and do not rely
  // on how far it moves.
  const auto before = state->rebuilds();

  state->setFilter(hidingKeepAlives());
  EXPECT_THAT(rows(), ::testing::ElementsAre("0.000 OUT parameter change batteryType = 2"));
  // Three messages were recorded and two are keep-alive traffic, so the first number counts the
  // shown rows and not the recorded ones. The filter hides the acknowledgement along with the
  // keep-alive itself.
  EXPECT_EQ(state->statusText(), "1 message, 2 hidden");
  EXPECT_NE(state->rebuilds(), before);
  pass(Direction::in, kKeepAliveAck);  // hidden as it comes
  pass(Direction::in, "F0 52 00 00 00 01 F7");
  // The battery change from before plus the acknowledgement just passed. The keep-alive
  // acknowledgement between them was recorded but not shown.
  EXPECT_EQ(state->rowCount(), 2u);

  // A new filter replaces the former one as a whole and is applied to the full record. This one
  // does not hide keep-alives, so both keep-alive acknowledgements come back, including the one
  // that arrived while hidden.
  state->setFilter(onlyIn());
  EXPECT_THAT(rows(), ::testing::ElementsAre("0.000 IN acknowledgement keepAlive", "0.000 IN acknowledgement keepAlive",
                                             "0.000 IN acknowledgement batteryType"));
  // A default filter shows everything: two OUT and three IN messages make five, so hiding has lost
  // nothing.
  state->setFilter({});
  EXPECT_EQ(state->rowCount(), 5u);
}

TEST_F(MidiMonitorStateTest, ClearForgetsTheRows) {
  pass(Direction::out, kKeepAlive);
  const auto before = state->rebuilds();
  state->clear();
  EXPECT_EQ(state->rowCount(), 0u);
  // Emptying the rows counts as a rebuild too, so a reader that watches only this number notices
  // the clear.
  EXPECT_NE(state->rebuilds(), before);
  EXPECT_EQ(state->statusText(), "0 messages");
  pass(Direction::in, kKeepAliveAck);
  EXPECT_THAT(rows(), ::testing::ElementsAre("0.000 IN acknowledgement keepAlive"));
}

TEST_F(MidiMonitorStateTest, OldRowsLeaveWhenTheRecordIsFull) {
  // Two more than the record holds: messages 1 and 2 are pushed out, so the first shown number is
  // 3. Numbers start at 1 and are not reassigned when old rows leave.
  for (std::size_t i = 0; i < monitor::TrafficRecord::kMaxEntries + 2; ++i) pass(Direction::out, kKeepAlive);
  EXPECT_EQ(state->rowCount(), monitor::TrafficRecord::kMaxEntries);
  EXPECT_EQ(state->shownNumbers().front(), 3u);
  EXPECT_EQ(state->statusText(), "10000 messages (2 older ones dropped)");
}

TEST_F(MidiMonitorStateTest, SaveWritesTheShownRowsAsATrafficLog) {
  pass(Direction::out, kKeepAlive);
  advance(5);
  pass(Direction::out, kBatteryType);
  state->setFilter(hidingKeepAlives());
  const auto path = std::filesystem::temp_directory_path() /
                    ("mirel-monitor-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
  // save() returns nothing on success and the reason as text on failure. The assertion stops the
  // test before it reads a file that was not written.
  ASSERT_EQ(state->save(path.string()), std::nullopt);
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  std::filesystem::remove(path);
  // One JSON object for the one visible row, closed by a newline. The keep-alive at time 0 is
  // filtered out and so not written, and "t" is plain milliseconds, 5, not the "0.005" form of the
  // rows.
  EXPECT_EQ(text.str(), "{\"t\":5,\"dir\":\"out\",\"bytes\":\"F0 52 00 00 31 01 02 F7\"}\n");
}

TEST_F(MidiMonitorStateTest, SaveSaysWhyItFailed) {
  // The parent folder does not exist, so the file cannot be opened. Only the start of the text is
  // compared, because the reason after the colon may differ between systems.
  const auto failure = state->save("/nonexistent-folder/traffic.jsonl");
  ASSERT_TRUE(failure.has_value());
  EXPECT_THAT(*failure, ::testing::StartsWith("Cannot write /nonexistent-folder/traffic.jsonl: "));
}

TEST_F(MidiMonitorStateTest, ClosedMonitorFreesTheTapForTheNext) {
  state.reset();
  EXPECT_FALSE(tap.attached());
  MidiMonitorState next(tap, {});
  EXPECT_TRUE(next.recording());
  // The tap serves one monitor at a time. While "next" lives, a second state can still be built,
  // but it does not record and its status text says why.
  MidiMonitorState another(tap, {});
  EXPECT_FALSE(another.recording());
  EXPECT_EQ(another.statusText(), "Another monitor is recording the MIDI traffic");
}

}  // namespace
}  // namespace ui
