// The monitor's record of the link's traffic: what it takes from the link while attached
// (and only then), its bounds, its filters and the traffic log lines it saves.

#include "providers/monitor/traffic_record.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "models/parameter/parameter_change.h"
#include "providers/device/parameter/midi/midi_device_service.h"
#include "support/bytes.h"
#include "support/graph/connected_fixture.h"

namespace monitor {
namespace {

using test_support::hex;
using test_support::hexText;
using traffic_log::Direction;

// Changes one setting only; entries of both directions still pass.
monitor::TrafficFilter hidingKeepAlives() {
  monitor::TrafficFilter filter;
  filter.hideKeepAlives = true;
  return filter;
}
monitor::TrafficFilter onlyOut() {
  monitor::TrafficFilter filter;
  filter.showIn = false;
  return filter;
}

constexpr const char* kKeepAlive = "F0 52 00 00 31 0B F7";
constexpr const char* kKeepAliveAck = "F0 52 00 00 00 0B F7";

// Flattens each entry to text such as "out F0 52 00 00 31 0B F7", so that direction, bytes and
// order are compared in one matcher.
std::vector<std::string> hexOf(const std::deque<TrafficEntry>& entries) {
  std::vector<std::string> out;
  for (const auto& e : entries) out.push_back((e.direction == Direction::in ? "in " : "out ") + hexText(e.bytes));
  return out;
}

// --- on the link, over the simulated device --------------------------------------------------

class TrafficRecordLinkTest : public test_support::ConnectedFixture {
 protected:
  providers::MidiDeviceService& link() { return rig.get<providers::MidiDeviceService>(); }
  // Sends one keep-alive and lets 50 ms of simulated time pass. The wait lets the device's
  // acknowledgement arrive before the caller goes on; without it a detach straight afterwards
  // could miss the answer.
  void keepAlive() {
    auto sent = link().sendMessage(hex(kKeepAlive), false);
    advance(50);
  }
};

// Three keep-alives are exchanged, before, during and after the attachment, and only the middle
// one may show up.
TEST_F(TrafficRecordLinkTest, RecordsWhatGoesToAndComesFromTheDeviceWhileAttached) {
  connect();
  advance(1);  // the record's time starts here
  TrafficRecord record;
  keepAlive();  // not attached: not recorded
  ASSERT_TRUE(record.attach(link().traffic()));
  advance(100);
  keepAlive();
  record.detach();
  keepAlive();

  // ElementsAre also fixes the count, so any entry from the first or third exchange would fail
  // here.
  EXPECT_THAT(hexOf(record.entries()), ::testing::ElementsAre(std::string("out ") + kKeepAlive,
                                                              std::string("in ") + kKeepAliveAck));
  // Time runs from the record's construction, not from attach: 50 ms in the first keepAlive plus
  // the 100 ms advance.
  EXPECT_EQ(record.entries()[0].t, 150);
  EXPECT_GE(record.entries()[1].t, 150);
  EXPECT_TRUE(record.entries()[0].keepAlive && record.entries()[1].keepAlive);
  EXPECT_EQ(record.entries()[1].number, record.entries()[0].number + 1);
  EXPECT_FALSE(link().traffic().attached());
}

// The link's tap has room for one record. A refused attach returns false and leaves the refused
// record unattached, free to try again later.
TEST_F(TrafficRecordLinkTest, OneRecordAtATimeAndTheTapIsFreedWhenItGoes) {
  connect();
  TrafficRecord second;
  {
    // The inner scope destroys this record without a call to detach, so its destructor has to
    // release the tap.
    TrafficRecord first;
    ASSERT_TRUE(first.attach(link().traffic()));
    EXPECT_FALSE(second.attach(link().traffic()));
    EXPECT_FALSE(second.attached());
  }
  EXPECT_FALSE(link().traffic().attached());
  EXPECT_TRUE(second.attach(link().traffic()));
  keepAlive();
  EXPECT_EQ(second.entries().size(), 2u);
}

// --- bounds and lines, on a clock of its own ------------------------------------------------

class TrafficRecordTest : public ::testing::Test {
 protected:
  // Declared before record, which reads it through the lambda; members are initialised in this
  // order.
  core::TimePoint now{1000};
  // The empty first argument means that no one is told of changes. The start of 1000 must not show
  // in the entries, whose times are relative.
  TrafficRecord record{{}, [this] { return now; }};
};

TEST_F(TrafficRecordTest, KeepsTheLatestEntriesWithinItsCount) {
  // Two-byte blocks keep the byte limit out of play, so the entry limit alone decides.
  for (std::size_t i = 0; i < TrafficRecord::kMaxEntries + 5; ++i) record.onTraffic(Direction::in, {0xF0, 0xF7});
  EXPECT_EQ(record.entries().size(), TrafficRecord::kMaxEntries);
  EXPECT_EQ(record.dropped(), 5u);
  // Numbers begin at 1 and belong to the entry for good: with 1 to 5 dropped, the oldest one left
  // is 6.
  EXPECT_EQ(record.entries().front().number, 6u);
}

TEST_F(TrafficRecordTest, KeepsTheLatestEntriesWithinItsBytesAndCutsAHugeBlock) {
  const std::vector<int> huge(TrafficRecord::kMaxBlockBytes + 10, 0x01);
  record.onTraffic(Direction::in, huge);
  EXPECT_TRUE(record.entries().back().truncated);
  EXPECT_EQ(record.entries().back().bytes.size(), TrafficRecord::kMaxBlockBytes);

  // How many blocks of full size fit into the byte limit. Each huge block counts with its cut
  // size, not with the size it came in.
  constexpr std::size_t fits = TrafficRecord::kMaxBytes / TrafficRecord::kMaxBlockBytes;
  for (std::size_t i = 0; i < fits + 3; ++i) record.onTraffic(Direction::in, huge);
  EXPECT_EQ(record.entries().size(), fits);
  // One block from above and fits + 3 from the loop make fits + 4, of which fits remain.
  EXPECT_EQ(record.dropped(), 4u);
}

TEST_F(TrafficRecordTest, ClearForgetsTheEntriesButCountingAndTimeGoOn) {
  int changes = 0;
  // Has its own change callback, unlike the fixture's record, and shares the fixture's clock.
  TrafficRecord counted{[&changes] { ++changes; }, [this] { return now; }};
  counted.onTraffic(Direction::out, hex(kKeepAlive));
  now += core::Duration(20);
  counted.clear();
  counted.onTraffic(Direction::in, hex(kKeepAliveAck));
  ASSERT_EQ(counted.entries().size(), 1u);
  EXPECT_EQ(counted.entries()[0].number, 2u);
  EXPECT_EQ(counted.entries()[0].t, 20);
  // One call for each of the two entries and one for clear.
  EXPECT_EQ(changes, 3);
}

// The times add up: 0, then 7, then 7 + 1230 = 1237.
TEST_F(TrafficRecordTest, WritesTheShownEntriesAsTrafficLogLines) {
  record.onTraffic(Direction::out, hex(kKeepAlive));
  now += core::Duration(7);
  record.onTraffic(Direction::in, hex(kKeepAliveAck));
  now += core::Duration(1230);
  record.onTraffic(Direction::in, {0xF0, 0x52, 0x00, 0x00, 0x31, 0x01, 0x100, 0xF7});

  EXPECT_EQ(jsonLines(record.entries(), {}),
            "{\"t\":0,\"dir\":\"out\",\"bytes\":\"F0 52 00 00 31 0B F7\"}\n"
            "{\"t\":7,\"dir\":\"in\",\"bytes\":\"F0 52 00 00 00 0B F7\"}\n"
            "{\"t\":1237,\"dir\":\"in\",\"bytes\":\"F0 52 00 00 31 01 ?? F7\"}\n");
  // The filter only chooses among entries; the remaining line keeps its time of 1237.
  EXPECT_EQ(jsonLines(record.entries(), hidingKeepAlives()),
            "{\"t\":1237,\"dir\":\"in\",\"bytes\":\"F0 52 00 00 31 01 ?? F7\"}\n");
  EXPECT_EQ(jsonLines(record.entries(), onlyOut()),
            "{\"t\":0,\"dir\":\"out\",\"bytes\":\"F0 52 00 00 31 0B F7\"}\n");
}

// Milliseconds are padded to three digits, and seconds do not roll over into minutes: 61234 gives
// 61.234.
TEST(TimeTextTest, SecondsWithMilliseconds) {
  EXPECT_EQ(timeText(0), "0.000");
  EXPECT_EQ(timeText(7), "0.007");
  EXPECT_EQ(timeText(61'234), "61.234");
}

}  // namespace
}  // namespace monitor
