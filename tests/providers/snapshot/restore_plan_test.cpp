/*
 * Checks the plan that turns a device's current state into a stored snapshot: which steps it
 * holds, in what order, with what wording and bytes, and what it has to skip. Most tests copy a
 * sample state, alter the copy and plan from one to the other, with a small card listing to look
 * files up in. Steps and skipped items are flattened to single lines, so a case can spell out its
 * whole result as text. Pads, channels and buses count from 0 in the data and the messages but
 * from 1 in the wording.
 */
#include "providers/snapshot/restore_plan.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "providers/snapshot/snapshot_samples.h"
#include "sim/responder/device_messages.h"
#include "support/bytes.h"

namespace providers {
namespace {

using test_samples::sample;
using ::testing::ElementsAreArray;

// A step as one line: what, from → to, and the message it sends (or the file it assigns).
std::string line(const RestoreStep& step) {
  std::string how;
  // An action is either a parameter change, shown as its complete message, or a file assignment,
  // shown as the pad and the bytes of the file name entry.
  if (const auto* change = std::get_if<parameter::ParameterChange>(&step.action)) {
    how = test_support::hexText(parameter::buildParameterChange(*change));
  } else {
    // std::get throws if the action is neither of the two, so a new kind of action needs its own
    // branch here.
    const auto& a = std::get<PadFileAssignment>(step.action);
    how = "assign pad " + std::to_string(a.pad) + " " + test_support::hexText(a.file.build());
  }
  // The restart mark is added only when set, so a case without it also proves that the step does
  // not restart the audio interface.
  return step.item + ": " + step.current + " -> " + step.stored + " | " + how +
         (step.restartsAudioInterface ? " | restarts" : "");
}

// A skipped item has a reason where a step has a message, as nothing is sent for it.
std::string line(const SkippedItem& item) {
  return item.item + ": " + item.current + " -> " + item.stored + " | " + item.reason;
}

// The card as the device lists it: pad 0 has Kick.wav and Snare.wav, pad 2 the drum roll.
FileNameTable card() {
  // Keyed by pad. The number given to buildFileName is the file's position in that pad's own list,
  // so Kick.wav is 0 and Snare.wav is 1 on pad 0. Pads 1 and 3 have no files, so any name stored
  // for them is missing on the card.
  return {{0, {sim::buildFileName(0, "Kick.wav"), sim::buildFileName(1, "Snare.wav")}},
          {1, {}},
          {2, {sim::buildFileName(0, "🥁 Drum Roll.wav")}},
          {3, {}}};
}

struct PlanCase {
  const char* name;
  midi::DeviceType model;
  // Turns the device's state into what the snapshot holds.
  std::function<void(Snapshot&)> stored;
  // Expected lines in sending order; an empty list means that no step may appear.
  std::vector<std::string> steps;
  std::vector<std::string> skipped;
};

class RestorePlanShows : public ::testing::TestWithParam<PlanCase> {};

TEST_P(RestorePlanShows, EveryDifferenceAndTheMessageThatRestoresIt) {
  const PlanCase& c = GetParam();
  // The device holds the sample, except pad 1's file, which is not on this card.
  Snapshot current = sample(c.model);
  // Done before the copy below, so that pad 1's file is no difference in cases that leave it
  // alone.
  current.pads[1].file = std::nullopt;
  Snapshot stored = current;
  c.stored(stored);
  const RestorePlanResult r = planRestore(current, stored, card());
  // Ends the test before the plan is used. The error is read only when the plan is missing.
  ASSERT_TRUE(r.plan) << *r.error;
  std::vector<std::string> steps;
  for (const auto& step : r.plan->steps) steps.push_back(line(step));
  std::vector<std::string> skipped;
  for (const auto& item : r.plan->skipped) skipped.push_back(line(item));
  // Compares count and order as well as text, so an extra step fails too.
  EXPECT_THAT(steps, ElementsAreArray(c.steps));
  EXPECT_THAT(skipped, ElementsAreArray(c.skipped));
  // A plan with nothing to send but something skipped does not count as empty.
  EXPECT_EQ(r.plan->empty(), c.steps.empty() && c.skipped.empty());
}

// What a step says of the values, as the panels name them: an option's label, a pad's
// level in dB, a MIDI note by its pitch; a value no option has, as its number.
struct ValueCase {
  const char* name;
  // Sets both sides, because the wording of the current value is under test as much as that of the
  // stored one.
  std::function<void(Snapshot&, Snapshot&)> set;  // the device's state, the snapshot's
  std::string shown;
};

class RestorePlanValues : public ::testing::TestWithParam<ValueCase> {};

TEST_P(RestorePlanValues, ReadAsThePanelsShowThem) {
  Snapshot current = sample(midi::DeviceType::mirelMax);
  Snapshot stored = current;
  GetParam().set(current, stored);
  const RestorePlanResult r = planRestore(current, stored, card());
  ASSERT_TRUE(r.plan);
  // A case may make only one thing differ; a second difference would add a step and stop the test
  // here.
  ASSERT_EQ(r.plan->steps.size(), 1u);
  const RestoreStep& step = r.plan->steps.front();
  EXPECT_EQ(step.item + ": " + step.current + " -> " + step.stored, GetParam().shown);
}

// A pad level is shown as its value minus 49: 30 gives -19 dB and 49 gives 0 dB. Channel values
// start at 0, so 9 reads CH 10. Entry 3 of the CC map is EQ HI LEVEL CH 4, where 0 reads Not
// Mapped. A setting absent from the current state is shown as a dash, unlike a value without an
// option, which is shown as its number.
INSTANTIATE_TEST_SUITE_P(
    Table, RestorePlanValues,
    ::testing::Values(
        ValueCase{"PadLevel", [](Snapshot& now, Snapshot& then) { now.pads[1].level = 30, then.pads[1].level = 49; },
                  "Pad 2 level: -19 dB -> 0 dB"},
        ValueCase{"MidiNote", [](Snapshot& now, Snapshot& then) { now.pads[0].midiNote = 60, then.pads[0].midiNote = std::nullopt; },
                  "Pad 1 MIDI note: C3 (60) -> None"},
        ValueCase{"DropDown", [](Snapshot& now, Snapshot& then) { now.settings["midiChannel"] = 9, then.settings["midiChannel"] = 0; },
                  "MIDI channel: CH 10 -> CH 1"},
        ValueCase{"Selector", [](Snapshot& now, Snapshot& then) { now.settings["batteryType"] = 2, then.settings["batteryType"] = 0; },
                  "Battery type: Lithium -> Alkaline"},
        // The device reads the mixer's switch inverted: 1 is off.
        ValueCase{"InvertedSwitch",
                  [](Snapshot& now, Snapshot& then) { now.settings["mixerControlViaMidi"] = 1, then.settings["mixerControlViaMidi"] = 0; },
                  "Mixer control via MIDI: Off -> On"},
        ValueCase{"UnknownToTheDevice", [](Snapshot& now, Snapshot& then) { now.settings.erase("midiChannel"), then.settings["midiChannel"] = 0; },
                  "MIDI channel: — -> CH 1"},
        ValueCase{"NoOptionHasIt", [](Snapshot& now, Snapshot& then) { now.settings["monitorPoint"] = 7, then.settings["monitorPoint"] = 0; },
                  "Monitor point: 7 -> Pre Master Fader"},
        ValueCase{"OneCcEntry", [](Snapshot& now, Snapshot& then) { now.midiCcNumbers[3] = 0, then.midiCcNumbers[3] = 4; },
                  "MIDI CC map, EQ HI LEVEL CH 4: Not Mapped -> CC#4"}),
    [](const auto& row) { return std::string(row.param.name); });

const auto mirel = midi::DeviceType::mirel;
const auto mirelMax = midi::DeviceType::mirelMax;

// Each message can be traced from the change. The value 1500 is split into 1500 = 11 * 128 + 92
// and sent low half first, as 5C 0B. Element 6 of the effect values goes out as effect 3,
// parameter 0, and element 9 as effect 4, parameter 1.
INSTANTIATE_TEST_SUITE_P(
    Cases, RestorePlanShows,
    ::testing::Values(
        PlanCase{"NothingDiffers", mirel, [](Snapshot&) {}, {}, {}},
        PlanCase{"FirmwareAloneIsNoDifference", mirel, [](Snapshot& s) { s.firmware = "1.20"; }, {}, {}},
        PlanCase{"OneSetting", mirel, [](Snapshot& s) { s.settings["midiChannel"] = 9; },
                 {"MIDI channel: CH 1 -> CH 10 | F0 52 00 00 31 0D 09 F7"}, {}},
        PlanCase{"SettingsInTheirOrder", mirel,
                 [](Snapshot& s) {
                   // Changed first but expected second: the steps follow the plan's own order of
                   // settings, not the order of these assignments.
                   s.settings["midiOutMode"] = 0;
                   s.settings["batteryType"] = 2;
                 },
                 {"Battery type: Ni-MH -> Lithium | F0 52 00 00 31 01 02 F7", "MIDI out mode: Thru -> Out | F0 52 00 00 31 0C 00 F7"},
                 {}},
        PlanCase{"AudioInterfaceModeGoesLast", mirelMax,
                 [](Snapshot& s) {
                   // Swaps 0 and 1, so the case does not depend on which one the sample holds. The
                   // step is expected after the effect value although it is changed first, because
                   // it restarts the audio interface.
                   s.settings["usbAudioIFMode"] = 1 - s.settings["usbAudioIFMode"];
                   s.efxParams[9] = 5;
                 },
                 {"Echo repeat: 0 -> 5 | F0 52 00 00 31 13 04 01 05 00 F7",
                  "Audio interface mode: Stereo mix -> Multi track | F0 52 00 00 31 18 00 F7 | restarts"},
                 {}},
        PlanCase{"ClockSyncPerChannel", mirelMax, [](Snapshot& s) { s.midiClockSyncEnable[3] = 1; },
                 {"MIDI clock sync 4: OFF -> ON | F0 52 00 00 31 17 03 01 F7"}, {}},
        PlanCase{"PadValues", mirel,
                 [](Snapshot& s) {
                   s.pads[3].playMode = 2;
                   // The level goes out unchanged, as 0A, and is shown as 10 - 49 = -39 dB.
                   s.pads[3].level = 10;
                 },
                 {"Pad 4 play mode: Loop -> Hold | F0 52 00 00 31 06 03 02 F7",
                  "Pad 4 level: 0 dB -> -39 dB | F0 52 00 00 31 07 03 0A F7"},
                 {}},
        PlanCase{"MidiNotesToAndFromNone", mirel,
                 [](Snapshot& s) {
                   // No note is sent as note 0 with a last byte of 1. For a real note that byte is
                   // 0, so 60 goes out as 3C 00.
                   s.pads[0].midiNote = std::nullopt;
                   s.pads[1].midiNote = 60;
                 },
                 {"Pad 1 MIDI note: C3 (60) -> None | F0 52 00 00 31 0F 00 00 01 F7",
                  "Pad 2 MIDI note: None -> C3 (60) | F0 52 00 00 31 0F 01 3C 00 F7"},
                 {}},
        PlanCase{"AFileOnTheCardIsAssignedAsTheCardListsIt", mirel,
                 [](Snapshot& s) { s.pads[0].file = "Kick.wav"; },
                 {"Pad 1 file: Snare.wav -> Kick.wav | assign pad 0 " +
                  test_support::hexText(sim::buildFileName(0, "Kick.wav").build())},
                 {}},
        PlanCase{"NoFileUnassigns", mirel, [](Snapshot& s) { s.pads[2].file = std::nullopt; },
                 {"Pad 3 file: 🥁 Drum Roll.wav -> None | assign pad 2 7F 7F 00 00"}, {}},
        PlanCase{"AFileMissingOnTheCardIsSkippedTheRestGoes", mirel,
                 [](Snapshot& s) {
                   // The card lists no files for this pad, so the assignment is skipped. Skipped
                   // items come in pad order, pad 1 before pad 2, whatever the order here.
                   s.pads[1].file = "Applause.wav";
                   s.pads[0].file = "Snare.WAV";  // names are compared exactly
                   // Still sent although the same pad's file is skipped. Level 0 reads -INF dB
                   // rather than -49 dB.
                   s.pads[1].level = 0;
                 },
                 {"Pad 2 level: +10 dB -> -INF dB | F0 52 00 00 31 07 01 00 F7"},
                 {"Pad 1 file: Snare.wav -> Snare.WAV | not on the SD card",
                  "Pad 2 file: None -> Applause.wav | not on the SD card"}},
        PlanCase{"TheWholeCcMapInOneMessageShowingTheFirstDifferences", mirel,
                 [](Snapshot& s) {
                   // Gives 100, 102, 103, 100 and 105 for the five entries, seen in the message as
                   // 64, 66, 67, 64 and 69. Five differences make one step, whose text names the
                   // first four and ends in an ellipsis.
                   for (int i : {0, 2, 3, 40, 65}) s.midiCcNumbers[static_cast<std::size_t>(i)] = 100 + i % 20;
                 },
                 {"MIDI CC map, EQ HI LEVEL CH 1, EQ HI LEVEL CH 3, EQ HI LEVEL CH 4, EFX SEND CH 5, …: CC#1, CC#3, CC#4, Not Mapped, … -> CC#100, CC#102, CC#103, CC#100, … | F0 52 00 00 31 0E 64 02 66 67 05 06 07 08 09 0A 0B 0C 0D 0E 0F 10 11 12 13 14 15 16 17 18 19 1A 1B 1C 1D 1E "
                  "00 00 00 00 00 00 00 00 00 00 64 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 69 F7"},
                 {}},
        PlanCase{"EffectValuesInTwoSevenBitParts", mirel, [](Snapshot& s) { s.efxParams[6] = 1500; },
                 {"Delay time: 1000 -> 1500 | F0 52 00 00 31 13 03 00 5C 0B F7"}, {}},
        PlanCase{"AuxSendPointsOfEveryBus", mirel,
                 [](Snapshot& s) {
                   // Indexed by bus, then channel, while the message has the channel first: bus 0,
                   // channel 5 goes out as 05 00 00.
                   s.auxPrePost[0][5] = 0;
                   s.auxPrePost[2][1] = 0;
                 },
                 {"AUX1 channel 6: Post -> Pre | F0 52 00 00 31 14 05 00 00 F7",
                  "AUX3 channel 2: Post -> Pre | F0 52 00 00 31 14 01 02 00 F7"},
                 {}}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(RestorePlan, StateTheEditorHasNotReadIsShownAsUnknownAndSent) {
  Snapshot current = sample(midi::DeviceType::mirel);
  const Snapshot stored = current;
  // Cleared after the copy, so the snapshot still has every send point while the current state has
  // no bus at all. The plan must not index into the empty list.
  current.auxPrePost.clear();
  current.settings.erase("batteryType");
  const RestorePlanResult r = planRestore(current, stored, card());
  ASSERT_TRUE(r.plan);
  std::vector<std::string> items;
  for (const auto& step : r.plan->steps) items.push_back(step.item + ": " + step.current);
  // One step for the battery type, plus three buses of six channels: 1 + 18 = 19.
  EXPECT_EQ(items.size(), 1u + 3u * 6u);
  // The first and last items also fix the order: settings come before the send points.
  EXPECT_EQ(items.front(), "Battery type: —");
  EXPECT_EQ(items.back(), "AUX3 channel 6: —");
}

// The model is checked against the device before anything else counts: a mismatch gives an error
// and no plan, so there are no steps that could be sent.
TEST(RestorePlan, ASnapshotOfTheOtherModelChangesNothing) {
  const RestorePlanResult r = planRestore(sample(midi::DeviceType::mirel), sample(midi::DeviceType::mirelMax), card());
  EXPECT_FALSE(r.plan);
  // The snapshot's model is named first and the device's second, the reverse of the argument
  // order. A missing error would fail here as well.
  EXPECT_EQ(r.error, "This snapshot is of a MirelMax, but the connected device is a Mirel. Nothing was changed.");
}

}  // namespace
}  // namespace providers
