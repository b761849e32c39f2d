/*
 * Tests the simulated device without any MIDI: first the Timeline that runs delayed tasks, then
 * the Device's settings, card, clock, pads and effects. Time moves when a test calls advance()
 * with milliseconds, so an hour of recording would cost no real waiting. Setters report an
 * Outcome, while actions such as startRecording() return an optional that is empty on success. The
 * tests therefore check the result first and then read the state back, to show that a refusal
 * changed nothing or that an accepted value was adjusted.
 */
#include "sim/device/device.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "sim_bytes.h"

namespace sim {
namespace {

using parameter::ParameterType;
using testing::ElementsAre;

TEST(Timeline, RunsTasksAtTheirTimeInSchedulingOrder) {
  Timeline t;
  std::vector<std::string> ran;
  t.after(20, [&] { ran.push_back("b@" + std::to_string(t.now())); });
  // A task may schedule another while it runs. The delay counts from the task's own due time, 10 +
  // 5 = 15, not from the end of the advance, so "c" still runs within advance(19).
  t.after(10, [&] {
    ran.push_back("a@" + std::to_string(t.now()));
    t.after(5, [&] { ran.push_back("c@" + std::to_string(t.now())); });
  });
  // Due at 20 like "b" but scheduled later, so it must run second: ties keep scheduling order.
  t.after(20, [&] { ran.push_back("d@" + std::to_string(t.now())); });
  const auto cancelled = t.after(12, [&] { ran.push_back("never"); });
  t.cancel(cancelled);
  t.advance(19);
  EXPECT_THAT(ran, ElementsAre("a@10", "c@15"));
  EXPECT_EQ(t.now(), 19);
  t.advance(1);
  EXPECT_THAT(ran, ElementsAre("a@10", "c@15", "b@20", "d@20"));
  EXPECT_EQ(t.pending(), 0u);
}

TEST(Timeline, AZeroDelayRunsAtTheNextAdvanceNotAtOnce) {
  Timeline t;
  bool ran = false;
  // The caller can finish its own work before the task runs; advance(0) is enough to release it.
  t.after(0, [&] { ran = true; });
  EXPECT_FALSE(ran);
  t.advance(0);
  EXPECT_TRUE(ran);
}

struct ChangeCase {
  std::string name;
  midi::DeviceType model;
  ParameterType type;
  std::optional<int> channel;
  int value;
  Outcome outcome;
};

class SettingChanges : public testing::TestWithParam<ChangeCase> {};

TEST_P(SettingChanges, AreTakenWithinTheirRangeOnTheModelsThatHaveThem) {
  Device device(sim_test::model(GetParam().model));
  // Read before the change, so a refused row can prove that the value stayed. Some rows name a
  // type or channel the model does not have, so setting() must give a steady answer for those as
  // well.
  const int before = device.setting(GetParam().type, GetParam().channel);
  EXPECT_EQ(device.changeSetting(GetParam().type, GetParam().channel, GetParam().value), GetParam().outcome);
  EXPECT_EQ(device.setting(GetParam().type, GetParam().channel),
            GetParam().outcome == Outcome::accepted ? GetParam().value : before);
}

const auto mirel = midi::DeviceType::mirel;
const auto mirelMax = midi::DeviceType::mirelMax;
// Values count from zero: 15 is MIDI channel 16, and 16 is refused. The channel must be present
// exactly when the setting has channels: soundPadLevel is refused without a pad and for pad 4, as
// pads are 0 to 3, and batteryType is refused with channel 0.
INSTANTIATE_TEST_SUITE_P(
    Settings, SettingChanges,
    testing::Values(
        ChangeCase{"BatteryLithium", mirel, ParameterType::batteryType, std::nullopt, 2, Outcome::accepted},
        ChangeCase{"BatteryUnknown", mirel, ParameterType::batteryType, std::nullopt, 3, Outcome::refused},
        ChangeCase{"MidiChannel16", mirel, ParameterType::midiChannel, std::nullopt, 15, Outcome::accepted},
        ChangeCase{"MidiChannel17", mirel, ParameterType::midiChannel, std::nullopt, 16, Outcome::refused},
        ChangeCase{"LevelPlus10dB", mirel, ParameterType::soundPadLevel, 3, 59, Outcome::accepted},
        ChangeCase{"LevelBeyond", mirel, ParameterType::soundPadLevel, 3, 100, Outcome::refused},
        ChangeCase{"LevelWithoutPad", mirel, ParameterType::soundPadLevel, std::nullopt, 10, Outcome::refused},
        ChangeCase{"LevelOfPad4", mirel, ParameterType::soundPadLevel, 4, 10, Outcome::refused},
        ChangeCase{"PlayModeHold", mirel, ParameterType::soundPadPlayMode, 0, 2, Outcome::accepted},
        ChangeCase{"ChannelOnOneByteSetting", mirel, ParameterType::batteryType, 0, 1, Outcome::refused},
        ChangeCase{"MixMinusOnMirel", mirel, ParameterType::usbMixMinus, std::nullopt, 1, Outcome::refused},
        ChangeCase{"MixMinusOnMirelMax", mirelMax, ParameterType::usbMixMinus, std::nullopt, 1, Outcome::accepted},
        ChangeCase{"ClockSyncOnMirelMax", mirelMax, ParameterType::midiClockSyncEnable, 3, 1, Outcome::accepted},
        ChangeCase{"SubOutPostMaster", mirelMax, ParameterType::subOutPoint, std::nullopt, 2, Outcome::accepted},
        ChangeCase{"ErrorIsNoSetting", mirel, ParameterType::error, std::nullopt, 1, Outcome::refused},
        ChangeCase{"DateTimeIsNoOneByteSetting", mirel, ParameterType::dateTime, std::nullopt, 1, Outcome::refused}),
    sim_test::RowName{});

TEST(Device, RemainingRecordingTimeRunsDownWhileRecording) {
  CardContents empty;
  Device device(sim_test::capacity(std::uint64_t{1} << 34), empty);
  // Eight mono streams of 48,000 samples at 3 bytes give the rate below. 2^34 / 1,152,000 is
  // 14913.08, and the part second is dropped.
  const SdCardStatus before = device.sdCard();
  // 6 channels + the stereo mix, 24-bit 48 kHz: 1,152,000 bytes a second.
  EXPECT_EQ(before.hours * 3600 + before.minutes * 60 + before.seconds, 14913);
  ASSERT_FALSE(device.startRecording().has_value());
  device.advance(60'000);
  // 60 s * 1,152,000 = 69,120,000 bytes, which takes 60 s off the remaining time: 14913 - 60 =
  // 14853. The second minute comes after the stop and must use nothing.
  EXPECT_EQ(device.sdCard().usedBytes, 69'120'000u);
  ASSERT_FALSE(device.stopRecording().has_value());
  device.advance(60'000);
  const SdCardStatus after = device.sdCard();
  EXPECT_EQ(after.usedBytes, 69'120'000u);
  EXPECT_EQ(after.hours * 3600 + after.minutes * 60 + after.seconds, 14853);
}

TEST(Device, RecordingNeedsAUsableWritableCard) {
  EXPECT_TRUE(Device(sim_test::card(std::nullopt)).startRecording().has_value());
  EXPECT_TRUE(Device(sim_test::card(CardKind::invalid)).startRecording().has_value());
  EXPECT_TRUE(Device(sim_test::card(CardKind::writeProtected)).startRecording().has_value());
  Device device;
  ASSERT_FALSE(device.startRecording().has_value());
  // A second start is refused while the first recording runs, and so is a change of recorder mode.
  EXPECT_TRUE(device.startRecording().has_value());
  EXPECT_EQ(device.set(ParameterType::recorderMode, std::nullopt, 1), "recording is in progress");
}

TEST(Device, ClockRunsOnFromTheTimeTheEditorSet) {
  Device device;
  EXPECT_FALSE(device.dateTime().has_value());
  // Years have two digits. One second before the new year makes a single step carry through all
  // six fields.
  ASSERT_EQ(device.setDateTime(24, 12, 31, 23, 59, 59), Outcome::accepted);
  device.advance(1000);
  EXPECT_EQ(device.dateTime(), (std::array<int, 6>{25, 1, 1, 0, 0, 0}));
  // 2025 has no 29 February but 2024 has, so the day is checked against month and year together.
  EXPECT_EQ(device.setDateTime(25, 2, 29, 12, 0, 0), Outcome::refused);
  EXPECT_EQ(device.setDateTime(24, 2, 29, 12, 0, 0), Outcome::accepted);
  EXPECT_EQ(device.setDateTime(24, 13, 1, 12, 0, 0), Outcome::refused);
}

TEST(Device, ANoteTriggersOnePadOnly) {
  Device device;
  ASSERT_EQ(device.setMidiNote(1, 36, 0), Outcome::accepted);
  // Note 36 now belongs to pad 1, so pad 0 may not hold it too and ends with note 0 and its flag
  // set.
  EXPECT_EQ(device.midiNotes()[0], (MidiNote{0, true}));
  EXPECT_EQ(device.midiNotes()[1], (MidiNote{36, false}));
  EXPECT_EQ(device.setMidiNote(1, 128, 0), Outcome::refused);
}

TEST(Device, AFactoryResetKeepsTheCardAndItsAssignments) {
  Device device;
  ASSERT_FALSE(device.assignFileOnDevice(0, 2).has_value());
  ASSERT_EQ(device.setEfxParam(3, 0, 1000), Outcome::accepted);
  ASSERT_EQ(device.requestFactoryReset(), Outcome::accepted);
  // Answers dialog 3 with 1, the same pair that parseDialogYesNo() reads from the editor. Index 6
  // below is effect 3, parameter 0, back at 350 after the 1000 set above.
  ASSERT_EQ(device.answer(3, 1), Outcome::accepted);
  EXPECT_EQ(device.efxParams()[6], 350);
  EXPECT_EQ(device.assignedIndex(0), 2);
}

TEST(Device, EffectValuesAreKeptWithinTheirRange) {
  Device device;
  // Unlike changeSetting(), an out-of-range value is accepted and moved to the nearest limit: 5
  // becomes 10 here and 150 becomes 100 below. An effect or parameter number that does not exist
  // is still refused.
  ASSERT_EQ(device.setEfxParam(3, 0, 5), Outcome::accepted);
  EXPECT_EQ(device.efxParams()[6], 10);
  ASSERT_EQ(device.setEfxParam(0, 1, 150), Outcome::accepted);
  EXPECT_EQ(device.efxParams()[1], 100);
  EXPECT_EQ(device.setEfxParam(5, 0, 50), Outcome::refused);
  EXPECT_EQ(device.setEfxParam(0, 2, 50), Outcome::refused);
}

}  // namespace
}  // namespace sim
