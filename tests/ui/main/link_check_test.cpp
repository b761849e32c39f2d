/*
 * Checks which link problem is reported, in what order and after how long, by stepping the
 * fixture's time. Each test builds a LinkCheck over a fake, absent or unanswering MIDI connection
 * and takes the first reports from watch. It then advances by multiples of the check's period and
 * reads later reports from seen.
 */
#include "ui/main/link_check.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "channels/messenger.h"
#include "midi_connection/platform_channel_midi_connection.h"
#include "support/loop/loop_fixture.h"
#include "support/midi/fake_midi_connection.h"

namespace ui {
namespace {

using ::testing::ElementsAre;

class LinkCheckTest : public test_support::LoopFixture {
 protected:
  // Empties seen but leaves the subscription running, so the returned list holds the first reports
  // and seen afterwards holds only later ones. Advancing by 0 uses up none of the period.
  std::vector<LinkProblem> watch(LinkCheck& check) {
    subscription = check.problems().listen([this](LinkProblem p) { seen.push_back(p); });
    advance(0);
    return std::exchange(seen, {});
  }

  test_support::FakeMidiConnection midi;
  std::vector<LinkProblem> seen;
  core::Subscription subscription;
};

TEST_F(LinkCheckTest, NoMidiSystemIsToldUntilOneStarts) {
  midi.setMidiSystems({});
  LinkCheck check(&midi, true);
  EXPECT_THAT(watch(check), ElementsAre(LinkProblem::none, LinkProblem::noMidiSystem)) << "nothing known, then the answer";
  midi.setMidiSystems({"JACK"});
  advance(LinkCheck::kPeriod.count() - 1);
  EXPECT_TRUE(seen.empty()) << "asked again only after the period";
  advance(1);
  EXPECT_THAT(seen, ElementsAre(LinkProblem::none));
  advance(10 * LinkCheck::kPeriod.count());
  EXPECT_THAT(seen, ElementsAre(LinkProblem::none)) << "no repeats";
}

TEST_F(LinkCheckTest, AMissingMidiPlugInIsToldForGood) {
  LinkCheck check(nullptr, false);
  EXPECT_THAT(watch(check), ElementsAre(LinkProblem::midiPluginMissing));
  advance(10 * LinkCheck::kPeriod.count());
  EXPECT_TRUE(seen.empty());
}

// A missing MIDI system outranks a missing sleep/wake plug-in. The plug-in is reported while the
// systems are unknown, gives way to the empty list, and is reported again once ALSA appears.
TEST_F(LinkCheckTest, AMissingSleepWakePlugInComesAfterTheMidiSystems) {
  midi.setMidiSystems({});
  LinkCheck check(&midi, false);
  EXPECT_THAT(watch(check), ElementsAre(LinkProblem::sleepWakePluginMissing, LinkProblem::noMidiSystem));
  midi.setMidiSystems({"ALSA"});
  advance(LinkCheck::kPeriod.count());
  EXPECT_THAT(seen, ElementsAre(LinkProblem::sleepWakePluginMissing));
}

TEST_F(LinkCheckTest, APlugInThatCannotTellCountsAsAnswering) {
  channels::Messenger messenger;  // no plug-in answers on it
  midi_connection::PlatformChannelMidiConnection withoutAnswer(messenger.app());
  LinkCheck check(&withoutAnswer, true);
  EXPECT_THAT(watch(check), ElementsAre(LinkProblem::none));
  advance(3 * LinkCheck::kPeriod.count());
  EXPECT_TRUE(seen.empty());
}

}  // namespace
}  // namespace ui
