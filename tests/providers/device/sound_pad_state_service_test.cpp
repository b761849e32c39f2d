/*
 * Checks that the table of pad play states follows the device through the global setting dump,
 * single-pad reports and the end of the connection. start() connects and sets `states`, so it
 * comes first in each fixture test. Some messages are sent raw, to bring in codes and pad numbers
 * that the table must not take over.
 */
#include "providers/device/sound_pad_state_service.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "sim/responder/device_messages.h"
#include "support/bytes.h"
#include "support/graph/connected_fixture.h"

namespace providers {
namespace {

using State = SoundPadState;

const SoundPadStateTable kAllStopped{{0, State::stop}, {1, State::stop}, {2, State::stop}, {3, State::stop}};

class SoundPadStateTest : public test_support::ConnectedFixture {
 protected:
  sim::Session& start() {
    auto& device = connect<SoundPadStateService>();
    states = &rig.get<SoundPadStateService>();
    return device;
  }
  SoundPadStateService* states = nullptr;
};

// An unknown code gives no state at all; it does not fall back to stop.
TEST(SoundPadStateCodes, AreStopAndPlayOnly) {
  EXPECT_EQ(SoundPadState::from(0), State::stop);
  EXPECT_EQ(SoundPadState::from(1), State::play);
  EXPECT_EQ(SoundPadState::from(2), std::nullopt);
  EXPECT_EQ(SoundPadState::from(-1), std::nullopt);
}

TEST_F(SoundPadStateTest, FollowsTheStartUpDumpAndThePadsOwnReports) {
  auto& device = start();
  EXPECT_EQ(states->data().value(), kAllStopped);
  ASSERT_FALSE(device.device().pressPad(0));  // "Café Crème.wav": 3.2 s, one-shot
  advance(10);
  auto playing = kAllStopped;
  playing.insert_or_assign(0, State::play);
  EXPECT_EQ(states->data().value(), playing);
  // With the 10 ms above, 3210 ms have passed since the press, just more than the file's 3.2 s, so
  // the pad has stopped by itself.
  advance(3200);
  EXPECT_EQ(states->data().value(), kAllStopped);
}

TEST_F(SoundPadStateTest, ADumpSetsEveryPadWithAKnownCode) {
  auto& device = start();
  // Pad 2 has to play before the dump arrives: were it stopped, ignoring the unknown code 05 and
  // reading it as stop would give the same table.
  device.responder().sendRaw(test_support::hex("F0 52 00 00 45 03 02 01 F7"));  // pad 2 plays
  // A Mirel's dump holds the pad states at bytes 19 to 22: 00 01 05 00.
  midi::Message dump = sim::buildGlobalSettingDump(device.device());
  dump.at(19) = 0x00;
  dump.at(20) = 0x01;
  dump.at(21) = 0x05;
  dump.at(22) = 0x00;
  device.responder().sendRaw(dump);
  advance(10);
  EXPECT_EQ(states->data().value(),
            (SoundPadStateTable{{0, State::stop}, {1, State::play}, {2, State::play}, {3, State::stop}}));
}

struct ReportCase {
  const char* name;
  const char* dump;
};

class SoundPadStateBadReport : public SoundPadStateTest, public ::testing::WithParamInterface<ReportCase> {};

TEST_P(SoundPadStateBadReport, LeavesTheTable) {
  auto& device = start();
  device.responder().sendRaw(test_support::hex(GetParam().dump));
  advance(10);
  EXPECT_EQ(states->data().value(), kAllStopped);
}

// The two bytes after 03 are pad and state. The rows for pads 4 and 127 carry the valid code 01,
// so a missing range check would show up as an extra entry in the table.
INSTANTIATE_TEST_SUITE_P(Reports, SoundPadStateBadReport,
                         ::testing::Values(ReportCase{"UnknownCode", "F0 52 00 00 45 03 01 05 F7"},
                                           ReportCase{"Pad4", "F0 52 00 00 45 03 04 01 F7"},
                                           ReportCase{"Pad127", "F0 52 00 00 45 03 7F 01 F7"},
                                           ReportCase{"WithoutState", "F0 52 00 00 45 03 01 F7"}),
                         test_support::RowName());

TEST_F(SoundPadStateTest, TheEndOfTheConnectionEmptiesTheTable) {
  auto& device = start();
  ASSERT_FALSE(device.device().pressPad(0));
  advance(10);
  rig.midi.unplug();
  advance(1000);
  // Empty differs from kAllStopped: without a connection no pad has a state, not even stop.
  EXPECT_TRUE(states->data().value().empty());
  EXPECT_FALSE(init->isInitialized().value());
}

}  // namespace
}  // namespace providers
