// What a bound settings row reads and sends, without widgets, over a simulated MirelMax.

#include "ui/settings/setting_binding.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <ostream>

#include "support/bytes.h"
#include "support/graph/connected_fixture.h"

namespace ui {
namespace {

using Id = SettingsRowId;
using parameter::ParameterType;

class SettingBindingTest : public test_support::ConnectedFixture {
 protected:
  sim::Session& start() {
    test_support::FakeDeviceOptions max;
    max.config.model = midi::DeviceType::mirelMax;
    sim::Session& device = connect<providers::RecorderModeService, providers::AudioIfModeInterruptionService>(max);
    // Built only after connecting, from the services of the connected rig; sendSetting() and
    // settingValue() both work through it.
    services = std::make_unique<SettingRowServices>(SettingRowServices::of(*rig.services));
    return device;
  }
  static const SettingsRowEntry& row(Id id) {
    for (const auto& r : settingsRows(midi::DeviceType::mirelMax))
      if (r.id == id) return r;
    // An id the MirelMax does not list ends the test with an exception, so callers can use the
    // returned entry without checking it.
    throw std::logic_error("no such row");
  }
  // Lets the device's acknowledgements arrive before the loop goes.
  void TearDown() override {
    advance(5000);
    ConnectedFixture::TearDown();
  }

  std::unique_ptr<SettingRowServices> services;
};

struct ChoiceCase {
  const char* name;
  friend std::ostream& operator<<(std::ostream& out, const ChoiceCase& c) { return out << c.name; }
  Id row;
  // A position in the row's option list, not the value that is sent. For autoPowerOff the two are
  // reversed: option 0 (ten hours) is stored as 1 and option 1 (never) as 0.
  std::size_t option;  // clicked
  ParameterType setting;
  int stored;  // on the device afterwards
};

class SettingChoice : public SettingBindingTest, public ::testing::WithParamInterface<ChoiceCase> {};

TEST_P(SettingChoice, ReachesTheDeviceAsItsValue) {
  auto& device = start();
  const auto& r = row(GetParam().row);
  // Takes the value from the row's own option list, so each case checks that table together with
  // the sending. The device is then asked what it stored, after time for the message to arrive.
  sendSetting(*services, r, r.options.at(GetParam().option).value);
  advance(200);
  EXPECT_EQ(device.device().setting(GetParam().setting), GetParam().stored);
}

// Most rows have equal index and value, and the two autoPowerOff rows are the ones that would
// expose an index sent in place of the value.
INSTANTIATE_TEST_SUITE_P(
    Rows, SettingChoice,
    ::testing::Values(ChoiceCase{"AutoPowerOffNeverIsZero", Id::autoPowerOff, 1, ParameterType::autoPowerOff, 0},
                      ChoiceCase{"AutoPowerOffTenHoursIsOne", Id::autoPowerOff, 0, ParameterType::autoPowerOff, 1},
                      ChoiceCase{"BatteryLithium", Id::batteryType, 2, ParameterType::batteryType, 2},
                      ChoiceCase{"MidiChannelSixteenIsFifteen", Id::midiChannel, 15, ParameterType::midiChannel, 15},
                      ChoiceCase{"PostMasterFaderGoesToTheSubOut", Id::subOutPoint, 2, ParameterType::subOutPoint, 2},
                      ChoiceCase{"RecorderModeMaster", Id::recorderMode, 1, ParameterType::recorderMode, 1}),
    test_support::RowName());

TEST_F(SettingBindingTest, TheAudioInterfaceModeIsSentThenTheScreenWaitsForTheDevice) {
  auto& device = start();
  auto& interruption = rig.get<providers::AudioIfModeInterruptionService>();
  sendSetting(*services, row(Id::batteryType), 1);
  EXPECT_FALSE(interruption.isInterrupted().value()) << "other rows restart nothing";
  const auto& audio = row(Id::audioIfMode);
  sendSetting(*services, audio, audio.options.at(1).value);  // multi-track
  // Already true before any virtual time has passed, so the interruption begins with the sending
  // and does not wait for the device's reply.
  EXPECT_TRUE(interruption.isInterrupted().value());
  advance(200);
  // The second option of this row is stored as 0, so here too the index is not the value.
  EXPECT_EQ(device.device().setting(ParameterType::usbAudioIFMode), 0);
  EXPECT_EQ(device.device().setting(ParameterType::batteryType), 1);
}

TEST_F(SettingBindingTest, TheValueFollowsTheDeviceAndTheRecorderModeItsAnswer) {
  auto& device = start();
  std::vector<int> battery;
  std::vector<int> mode;
  // The returned handles are kept in variables for the whole test, so both subscriptions last
  // through all the steps below.
  auto b = settingValue(*services, row(Id::batteryType).target).listen([&](int v) { battery.push_back(v); });
  auto m = settingValue(*services, row(Id::recorderMode).target).listen([&](int v) { mode.push_back(v); });
  advance(10);
  // Changes the setting on the device itself, not through the editor, so the new value can reach
  // the listener only by the device reporting it. An empty return means the device accepted the
  // value.
  ASSERT_EQ(device.device().set(ParameterType::batteryType, std::nullopt, 2), std::nullopt);
  advance(100);
  // Only the latest value is checked, as the listener may have received the earlier one first. The
  // recorder mode is compared as a whole list, so any extra emission would fail.
  EXPECT_EQ(battery.back(), 2);
  EXPECT_EQ(mode, std::vector<int>{0});
  device.device().startRecording();  // the device refuses to switch while recording
  sendSetting(*services, row(Id::recorderMode), 1);
  advance(1000);
  // A refused switch emits nothing at all: neither the requested 1 nor the old 0 a second time.
  EXPECT_EQ(mode, std::vector<int>{0}) << "refused: nothing shown";
}

TEST_F(SettingBindingTest, APadsSettingIsReadAndSentForThatPad) {
  auto& device = start();
  // The target carries the pad along with the setting, so reading and sending through it both
  // concern pad 2 alone.
  const SettingTarget level = PadChannelSetting{parameter::ChannelSetting::soundPadLevel, 2};
  std::vector<int> seen;
  auto s = settingValue(*services, level).listen([&](int v) { seen.push_back(v); });
  // Read before anything is sent, so the last check does not depend on the simulator's default for
  // the other pad.
  const int otherPad = device.device().setting(ParameterType::soundPadLevel, 1);
  sendSetting(*services, level, 30);
  advance(100);
  EXPECT_EQ(device.device().setting(ParameterType::soundPadLevel, 2), 30);
  EXPECT_EQ(seen.back(), 30);
  EXPECT_EQ(device.device().setting(ParameterType::soundPadLevel, 1), otherPad);
}

}  // namespace
}  // namespace ui
