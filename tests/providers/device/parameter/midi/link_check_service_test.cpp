/*
 * Checks which link problem is reported as MIDI systems come and go and as plug-ins are present or
 * not. Each test sets up the fake connection, builds the service, collects the first reports
 * through watch() and then advances the clock by whole periods to see what the repeated question
 * adds.
 */
#include "providers/device/parameter/midi/link_check_service.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "channels/messenger.h"
#include "midi_connection/platform_channel_midi_connection.h"
#include "support/loop/loop_fixture.h"
#include "support/midi/fake_midi_connection.h"

namespace providers {
namespace {

using ::testing::ElementsAre;

class LinkCheckServiceTest : public test_support::LoopFixture {
 protected:
  std::vector<LinkProblem> watch(LinkCheckService& check) {
    // The first reports are handed over and seen is left empty, while the subscription stays
    // active. Later expectations on seen therefore cover new reports alone.
    subscription = check.problems().listen([this](LinkProblem p) { seen.push_back(p); });
    advance(0);
    return std::exchange(seen, {});
  }

  test_support::FakeMidiConnection midi;
  // Members are built in the order of declaration, so midi has to stand before the connection that
  // is constructed from it.
  midi_connection::MidiConnection connection{midi};
  std::vector<LinkProblem> seen;
  core::Subscription subscription;
};

TEST_F(LinkCheckServiceTest, NoMidiSystemIsToldUntilOneStarts) {
  midi.setMidiSystems({});
  LinkCheckService check(connection, {});
  EXPECT_THAT(watch(check), ElementsAre(LinkProblem::none, LinkProblem::noMidiSystem)) << "nothing known, then the answer";
  midi.setMidiSystems({"JACK"});
  // One millisecond short of the period the old answer still stands, although "JACK" is already
  // there. The next millisecond completes the period and brings the change.
  advance(LinkCheckService::kPeriod.count() - 1);
  EXPECT_TRUE(seen.empty()) << "asked again only after the period";
  advance(1);
  EXPECT_THAT(seen, ElementsAre(LinkProblem::none));
  advance(10 * LinkCheckService::kPeriod.count());
  EXPECT_THAT(seen, ElementsAre(LinkProblem::none)) << "no repeats";
}

TEST_F(LinkCheckServiceTest, AMissingMidiPlugInIsToldForGood) {
  midi.setMidiSystems({});
  // Both plug-ins are missing here, yet the MIDI one alone is reported: it takes precedence over
  // the sleep/wake one.
  LinkCheckService check(connection, LoadedPlugins{false, false});
  EXPECT_THAT(watch(check), ElementsAre(LinkProblem::midiPluginMissing));
  advance(10 * LinkCheckService::kPeriod.count());
  EXPECT_TRUE(seen.empty()) << "a plug-in that did not load is never asked";
}

TEST_F(LinkCheckServiceTest, AMissingSleepWakePlugInComesAfterTheMidiSystems) {
  midi.setMidiSystems({});
  LinkCheckService check(connection, LoadedPlugins{true, false});
  // The missing plug-in is known at once, the MIDI systems only after an answer, hence two
  // reports. A missing MIDI system outranks the plug-in, which is told again once "ALSA" runs.
  EXPECT_THAT(watch(check), ElementsAre(LinkProblem::sleepWakePluginMissing, LinkProblem::noMidiSystem));
  midi.setMidiSystems({"ALSA"});
  advance(LinkCheckService::kPeriod.count());
  EXPECT_THAT(seen, ElementsAre(LinkProblem::sleepWakePluginMissing));
}

TEST_F(LinkCheckServiceTest, APlugInThatCannotTellCountsAsAnswering) {
  channels::Messenger messenger;  // no plug-in answers on it
  midi_connection::PlatformChannelMidiConnection withoutAnswer(messenger.app());
  midi_connection::MidiConnection unanswered(withoutAnswer);
  LinkCheckService check(unanswered, {});
  EXPECT_THAT(watch(check), ElementsAre(LinkProblem::none));
  advance(3 * LinkCheckService::kPeriod.count());
  EXPECT_TRUE(seen.empty());
}

}  // namespace
}  // namespace providers
