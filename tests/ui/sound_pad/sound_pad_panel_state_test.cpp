// The sound pad panel's state without widgets, over the simulated device on virtual
// time: what each pad row shows, what the user's edits send, and the pads' shared blink.
//
// The simulator's card: pad 0 has "Café Crème.wav" (assigned), "Kick.wav", "Snare.wav";
// pad 1 "Applause.wav" (assigned) and two files to resample; pad 2 plays only
// "🥁 Drum Roll.wav" (assigned); pad 3's folder is empty.

#include "ui/sound_pad/sound_pad_panel_state.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <ostream>

#include "support/bytes.h"
#include "support/graph/connected_fixture.h"

namespace ui {
namespace {

using parameter::ParameterType;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// The pad number, then 01 for down or 00 for up, and the closing F7 follow this prefix, which lets
// a test pick these messages out of everything sent.
constexpr const char* playButton = "F0 52 00 00 31 08";

// Runs the panel state against the simulated device. A test calls start first, since state is null
// until then, and acts either on state, as the user, or on the returned session's device, as
// someone at the hardware. Replies arrive as advance lets virtual time pass, so a check made
// before it sees the panel without them.
class SoundPadPanelStateTest : public test_support::ConnectedFixture {
 protected:
  sim::Session& start(midi::DeviceType model = midi::DeviceType::mirel) {
    test_support::FakeDeviceOptions options;
    options.config.model = model;
    // The pad services listen from the program's start, so they see the start-up's dump.
    auto& device = connect<providers::SoundPadMidiNoteService, providers::SoundPadStateService>(std::move(options));
    // Taken right before the state is built, because advanceToTick counts the blink's ticks from
    // that moment. Taking it after the advance below would shift each tick by 10 ms.
    started = now();
    state = std::make_unique<SoundPadPanelState>(SoundPadServices{
        rig.get<providers::ParameterService>(), rig.get<providers::SoundPadFileNameService>(),
        rig.get<providers::SoundPadAssignService>(), rig.get<providers::SoundPadMidiNoteService>(),
        rig.get<providers::SoundPadStateService>(), rig.get<providers::DeviceInitializationService>(),
        rig.get<providers::EditHistoryService>()});
    advance(10);
    return device;
  }
  void TearDown() override {
    advance(2000);  // what the edits launched finishes before the loop goes
    // The state was built over the rig's services, so it is released before the base class tears
    // down.
    state.reset();
    ConnectedFixture::TearDown();
  }

  // What the editor sent with the given start, in order.
  std::vector<std::string> sentStartingWith(const std::string& start) const {
    std::vector<std::string> out;
    // rfind with position 0 can match at the very start or not at all, which makes it a prefix
    // test.
    for (const auto& hex : rig.midi.sentHex())
      if (hex.rfind(start, 0) == 0) out.push_back(hex);
    return out;
  }
  const PadButtonView& button(int pad) const { return state->padButton(pad).value(); }
  // Just after the blink's tick `tick` (from 1), counted from the state's start.
  void advanceToTick(int tick) { advance(started + padBlinkMs * tick + 1 - now()); }
  const FileSelectView& file(int pad) const { return state->file(pad).value(); }

  long started = 0;
  std::unique_ptr<SoundPadPanelState> state;
};

// --- the pad button -------------------------------------------------------------------

enum class Hand { press, release };

struct PressCase {
  const char* name;
  friend std::ostream& operator<<(std::ostream& out, const PressCase& c) { return out << c.name; }
  std::vector<std::pair<Hand, int>> steps;  // what the user does to which pad
  std::vector<std::string> sent;            // the play button changes, in order
};

// The fixture brings no parameter of its own, so WithParamInterface adds it beside the fixture.
class SoundPadPress : public SoundPadPanelStateTest, public ::testing::WithParamInterface<PressCase> {};

TEST_P(SoundPadPress, SendsThePlayButtonDownAndUpForAPadWithAFile) {
  start();
  for (const auto& [hand, pad] : GetParam().steps) {
    if (hand == Hand::press) {
      state->pressPad(pad);
    } else {
      state->releasePad(pad);
    }
    // Each gesture gets its own slice of time, so its message can go out before the next gesture
    // and the log keeps their order.
    advance(10);
  }
  EXPECT_EQ(sentStartingWith(playButton), GetParam().sent);
}

// A pad is held or not held, and a message goes out when that changes. Two presses and two
// releases of pad 2 thus give one down and one up. Pad 3 has no file, so its press does not take
// and the release has nothing to end. Pads are tracked apart: pad 1 stays down while pad 0 is
// released.
INSTANTIATE_TEST_SUITE_P(
    Gestures, SoundPadPress,
    ::testing::Values(
        PressCase{"PressThenRelease",
                  {{Hand::press, 0}, {Hand::release, 0}},
                  {"F0 52 00 00 31 08 00 01 F7", "F0 52 00 00 31 08 00 00 F7"}},
        PressCase{"ReleaseWithoutPressSendsNothing", {{Hand::release, 1}}, {}},
        PressCase{"SecondPressWhileHeldIsNotSentAgain",
                  {{Hand::press, 2}, {Hand::press, 2}, {Hand::release, 2}, {Hand::release, 2}},
                  {"F0 52 00 00 31 08 02 01 F7", "F0 52 00 00 31 08 02 00 F7"}},
        PressCase{"PadWithoutFileTakesNoPress", {{Hand::press, 3}, {Hand::release, 3}}, {}},
        PressCase{"TwoPadsHeldAtOnce",
                  {{Hand::press, 0}, {Hand::press, 1}, {Hand::release, 0}, {Hand::release, 1}},
                  {"F0 52 00 00 31 08 00 01 F7", "F0 52 00 00 31 08 01 01 F7", "F0 52 00 00 31 08 00 00 F7",
                   "F0 52 00 00 31 08 01 00 F7"}}),
    test_support::RowName());

TEST_F(SoundPadPanelStateTest, APadThatLosesItsFileWhileHeldIsStillLetGo) {
  auto& device = start();
  state->pressPad(0);
  advance(10);
  ASSERT_TRUE(device.device().padPlaying(0));
  device.device().assignFileOnDevice(0, std::nullopt);  // unassigned on the device's panel
  advance(50);
  // The release below proves its point just when the button is already disabled and the pad is
  // still held, so the test stops here otherwise.
  ASSERT_FALSE(button(0).enabled);
  // The release goes by the held pad and not by whether the button is enabled. If it asked for a
  // file as a press does, the up message would be missing and the device would never learn that
  // the pad was let go.
  state->releasePad(0);
  advance(10);
  EXPECT_THAT(sentStartingWith(playButton), ElementsAre("F0 52 00 00 31 08 00 01 F7", "F0 52 00 00 31 08 00 00 F7"));
  EXPECT_FALSE(state->isPressed(0));
}

TEST_F(SoundPadPanelStateTest, AssignedPadsAreLitAndTheEmptyPadIsDark) {
  start();
  EXPECT_EQ(button(0), (PadButtonView{true, false, "assets/images/soundPadBtn1On.png"}));
  EXPECT_EQ(button(2), (PadButtonView{true, false, "assets/images/soundPadBtn3On.png"}));
  EXPECT_EQ(button(3), (PadButtonView{false, false, "assets/images/soundPadBtn4Off.png"}));
}

TEST_F(SoundPadPanelStateTest, PlayingPadsBlinkInStepEvery250MsLitFirstAndSettleLitWhenTheyStop) {
  auto& device = start();
  device.device().set(ParameterType::soundPadPlayMode, 0, 1);  // both loop until released
  device.device().set(ParameterType::soundPadPlayMode, 1, 1);
  device.device().pressPad(0);
  // Still ahead of the first tick, as about 30 ms have passed since the state was built.
  advance(20);
  ASSERT_TRUE(button(0).playing);
  EXPECT_EQ(button(0).image, "assets/images/soundPadBtn1Off.png") << "the blink is off until its first tick";
  device.device().pressPad(1);  // later, yet in step
  std::vector<std::pair<std::string, std::string>> seen;
  // Ticks lie at fixed distances from the state's start, not from a press, so pads pressed at
  // different times switch together. With 250 ms between ticks, tick 2 is read at 501 ms, just
  // after the switch.
  for (int tick = 1; tick <= 4; ++tick) {
    advanceToTick(tick);
    seen.emplace_back(button(0).image, button(1).image);
  }
  const auto lit = std::make_pair("assets/images/soundPadBtn1On.png", "assets/images/soundPadBtn2On.png");
  const auto dark = std::make_pair("assets/images/soundPadBtn1Off.png", "assets/images/soundPadBtn2Off.png");
  EXPECT_EQ(seen, (std::vector<std::pair<std::string, std::string>>{lit, dark, lit, dark}));

  device.device().releasePad(0);
  device.device().releasePad(1);
  // Three ticks cover both phases. Tick 6 would be dark if the pad were still blinking, so a lit
  // picture at each one shows that it has settled.
  for (int tick = 5; tick <= 7; ++tick) {
    advanceToTick(tick);
    EXPECT_EQ(button(0), (PadButtonView{true, false, "assets/images/soundPadBtn1On.png"})) << "tick " << tick;
  }
}

// --- the file selector ------------------------------------------------------------------

TEST_F(SoundPadPanelStateTest, FileMenuOffersNoneAssignedAndThePadsFilesWithTheAssignedOneChosen) {
  start();
  // Three files on the card plus None assigned, so a file's entry index is its position on the
  // device plus one: Snare.wav is entry 3 here and index 2 there.
  ASSERT_EQ(file(0).entries.size(), 4u);
  EXPECT_EQ(file(0).entries[0], (AppDropdownMenuItem<midi::FileName>{"None assigned", midi::FileName::empty()}));
  EXPECT_EQ(file(0).entries[1].label, "Café Crème.wav");
  EXPECT_EQ(file(0).entries[3].label, "Snare.wav");
  EXPECT_EQ(file(0).value, file(0).entries[1].value);
}

TEST_F(SoundPadPanelStateTest, APadWithoutFilesHasNothingToChoose) {
  start();
  EXPECT_THAT(file(3).entries, IsEmpty());
  EXPECT_FALSE(button(3).enabled);
}

TEST_F(SoundPadPanelStateTest, ChoosingAFileAssignsItAndNoneAssignedSendsTheEmptyFileName) {
  auto& device = start();
  const midi::FileName snare = file(0).entries[3].value;
  state->chooseFile(0, snare);
  // Checked before time moves on. Choosing a file is a request, and the selector keeps the old
  // file until the device has answered, so a refusal needs no undoing in the panel.
  EXPECT_NE(file(0).value, snare) << "the face waits for the device";
  advance(100);
  EXPECT_EQ(device.device().assignedIndex(0), 2);
  EXPECT_EQ(file(0).value, snare);

  state->chooseFile(0, midi::FileName::empty());
  advance(100);
  // The last assign message for pad 0 is taken, as the log also holds the one for Snare.wav.
  // Clearing a pad is an assign message like the others, with 7F 7F 00 00 in place of a file.
  EXPECT_EQ(sentStartingWith("F0 52 00 00 31 05 00").back(), "F0 52 00 00 31 05 00 7F 7F 00 00 F7");
  EXPECT_EQ(device.device().assignedIndex(0), std::nullopt);
  EXPECT_EQ(file(0).value, midi::FileName::empty());
  EXPECT_EQ(button(0), (PadButtonView{false, false, "assets/images/soundPadBtn1Off.png"}));
}

TEST_F(SoundPadPanelStateTest, AFileTheDeviceRefusesLeavesTheFace) {
  auto& device = start();
  // A copy of the name rather than a reference into the view, so it still holds the old file when
  // compared after the refused choice.
  const midi::FileName before = *file(1).value;
  state->chooseFile(1, file(1).entries[2].value);  // "Jingle 44k.wav": the device asks to resample first
  advance(100);
  EXPECT_EQ(device.device().pendingQuestion(), 6);
  EXPECT_EQ(file(1).value, before);
}

// --- the number selectors and the MIDI clock source ------------------------------------

struct ChoiceCase {
  const char* name;
  friend std::ostream& operator<<(std::ostream& out, const ChoiceCase& c) { return out << c.name; }
  PadSetting setting;
  int pad;
  int value;
  std::vector<std::string> sent;
};

class SoundPadChoice : public SoundPadPanelStateTest, public ::testing::WithParamInterface<ChoiceCase> {};

TEST_P(SoundPadChoice, SendsTheChangeAndShowsItAtOnce) {
  start(midi::DeviceType::mirelMax);
  const auto& c = GetParam();
  state->choose(c.setting, c.pad, c.value);
  advance(10);
  EXPECT_EQ(state->setting(c.setting, c.pad).value(), c.value);
  // The whole log is compared and not just the matching messages, so an extra message fails the
  // row too.
  EXPECT_EQ(rig.midi.sentHex(), c.sent);
}

// The pad comes first and then the value: level 59 is 3B and note 72 is 48. A note message carries
// one more byte, because -1 does not fit a 7-bit value: Not Mapped goes out as note 00 followed by
// 01. In the MidiNoteC4 row pad 0 changes, and pads 1 to 3 repeat the notes they had, 26, 28 and
// 29 in hex.
INSTANTIATE_TEST_SUITE_P(
    Selectors, SoundPadChoice,
    ::testing::Values(ChoiceCase{"PlayModeHold", PadSetting::playMode, 1, 2, {"F0 52 00 00 31 06 01 02 F7"}},
                      ChoiceCase{"LevelLoudest", PadSetting::level, 3, 59, {"F0 52 00 00 31 07 03 3B F7"}},
                      ChoiceCase{"ClockSyncOn", PadSetting::midiClockSync, 2, 1, {"F0 52 00 00 31 17 02 01 F7"}},
                      // Every pad's note goes out, so the device learns of a pad that lost it.
                      ChoiceCase{"MidiNoteC4",
                                 PadSetting::midiNote,
                                 0,
                                 72,
                                 {"F0 52 00 00 31 0F 00 48 00 F7", "F0 52 00 00 31 0F 01 26 00 F7",
                                  "F0 52 00 00 31 0F 02 28 00 F7", "F0 52 00 00 31 0F 03 29 00 F7"}},
                      ChoiceCase{"MidiNoteNotMapped",
                                 PadSetting::midiNote,
                                 1,
                                 -1,
                                 {"F0 52 00 00 31 0F 00 24 00 F7", "F0 52 00 00 31 0F 01 00 01 F7",
                                  "F0 52 00 00 31 0F 02 28 00 F7", "F0 52 00 00 31 0F 03 29 00 F7"}}),
    test_support::RowName());

TEST_F(SoundPadPanelStateTest, ChoosingAMidiClockSourceSendsItsIndex) {
  auto& device = start(midi::DeviceType::mirelMax);
  state->chooseMidiClockSource(2);
  advance(10);
  EXPECT_EQ(state->midiClockSource().value(), 2);
  // The panel's value alone could be a local echo, so the device's own setting is read as well.
  EXPECT_EQ(device.device().setting(ParameterType::midiClockSyncSource), 2);
}

TEST_F(SoundPadPanelStateTest, ChangesMadeOnTheDeviceReachTheRows) {
  auto& device = start(midi::DeviceType::mirelMax);
  device.device().set(ParameterType::soundPadLevel, 2, 10);
  device.device().set(ParameterType::soundPadPlayMode, 0, 2);
  device.device().set(ParameterType::midiClockSyncEnable, 3, 1);
  // The clock source is one setting for the whole device, so no pad is given, unlike the calls
  // above.
  device.device().set(ParameterType::midiClockSyncSource, std::nullopt, 1);
  device.device().setMidiNoteOnDevice(1, 40);  // pad 2's note: pad 2 loses it
  device.device().assignFileOnDevice(0, 1);
  advance(50);
  EXPECT_EQ(state->setting(PadSetting::level, 2).value(), 10);
  EXPECT_EQ(state->setting(PadSetting::playMode, 0).value(), 2);
  EXPECT_EQ(state->setting(PadSetting::midiClockSync, 3).value(), 1);
  EXPECT_EQ(state->midiClockSource().value(), 1);
  EXPECT_EQ(state->setting(PadSetting::midiNote, 1).value(), 40);
  EXPECT_EQ(state->setting(PadSetting::midiNote, 2).value(), noMidiNote);
  EXPECT_EQ(file(0).value, file(0).entries[2].value) << "Kick.wav";
  EXPECT_THAT(rig.midi.sentHex(), IsEmpty()) << "the panel only shows what the device reports";
}

TEST_F(SoundPadPanelStateTest, ANewCardsFilesReachTheFileMenu) {
  auto& device = start();
  device.device().removeCard();
  advance(3000);
  EXPECT_THAT(file(0).entries, IsEmpty()) << "no card: nothing to choose";
  EXPECT_FALSE(button(0).enabled);
  // The card brings back the same four entries, and the pad has a file again although nothing was
  // chosen in the panel.
  device.device().insertCard(sim::CardKind::usable);
  advance(3000);
  EXPECT_EQ(file(0).entries.size(), 4u);
  EXPECT_TRUE(button(0).enabled);
}

}  // namespace
}  // namespace ui
