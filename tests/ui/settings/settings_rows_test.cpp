// The settings rows as data: each model's row set, and how each bound row shows the
// device's value and codes a choice.

#include "ui/settings/settings_rows.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <ostream>

#include "constants/app_images.h"
#include "support/bytes.h"

namespace ui {
namespace {

using Id = SettingsRowId;
using midi::DeviceType;

// Keeps the table's own order, so the ElementsAre checks below pin the sequence of the rows as
// well as the choice of them.
std::vector<Id> idsOf(DeviceType type) {
  std::vector<Id> ids;
  for (const auto& row : settingsRows(type)) ids.push_back(row.id);
  return ids;
}

// A row by its id, from whichever model shows it.
const SettingsRowEntry& rowOf(Id id) {
  // The Max's set is searched first, so a row both models show comes from there; the two SD card
  // tests stand only in the Mirel's set and turn up in the second round. The reference is used
  // after the loops have ended, so settingsRows has to return tables that outlive the call.
  for (const auto type : {DeviceType::mirelMax, DeviceType::mirel})
    for (const auto& row : settingsRows(type))
      if (row.id == id) return row;
  // An id in neither set ends the test with an exception, as there is no row the returned
  // reference could bind to.
  throw std::logic_error("no such row");
}

// The Max's set is the Mirel's without the two SD card tests and with four other rows: 15 - 2 + 4
// = 17. ElementsAre is strict about order and length, so adding, dropping or moving a row means
// changing these lists too.
TEST(SettingsRowSets, AMirelHasFifteenRowsWithTheCardTestsAndAMaxSeventeenWithItsAudioRows) {
  EXPECT_THAT(idsOf(DeviceType::mirel),
              ::testing::ElementsAre(Id::dateTime, Id::sdCard, Id::remainingRecTime, Id::batteryType,
                                     Id::autoPowerOff, Id::recorderMode, Id::mixerControlViaMidi, Id::midiOutMode,
                                     Id::midiChannel, Id::effectParameter, Id::auxSendPoint, Id::midiCcMapping,
                                     Id::sdCardQuickTest, Id::sdCardFullTest, Id::resetAllSettings));
  EXPECT_THAT(idsOf(DeviceType::mirelMax),
              ::testing::ElementsAre(Id::dateTime, Id::sdCard, Id::remainingRecTime, Id::batteryType,
                                     Id::autoPowerOff, Id::recorderMode, Id::audioIfMode, Id::usbMixMinus,
                                     Id::mixerControlViaMidi, Id::midiOutMode, Id::midiChannel, Id::effectParameter,
                                     Id::monitorPoint, Id::subOutPoint, Id::auxSendPoint, Id::midiCcMapping,
                                     Id::resetAllSettings));
  // The longer list gets the lower rows: 15 x 42 = 630 pixels for a Mirel, 17 x 39 = 663 for a
  // Max.
  EXPECT_EQ(settingsRowHeight(DeviceType::mirel), 42);
  EXPECT_EQ(settingsRowHeight(DeviceType::mirelMax), 39);
}

TEST(SettingsRowSets, EveryRowHasItsLabelAndTheButtonsTheirImages) {
  EXPECT_EQ(rowOf(Id::mixerControlViaMidi).labelImage, constants::AppImages::mixControlMidiLabel);
  EXPECT_EQ(rowOf(Id::subOutPoint).labelImage, constants::AppImages::subOutPointLabel);
  // A button keeps its image in its first option; at(0) throws if the row has no options.
  EXPECT_EQ(rowOf(Id::sdCardFullTest).options.at(0).shown, constants::AppImages::executeBtnOff);
  EXPECT_EQ(rowOf(Id::resetAllSettings).options.at(0).shown, constants::AppImages::resetBtnOff);
  for (const auto type : {DeviceType::mirelMax, DeviceType::mirel})
    for (const auto& row : settingsRows(type)) {
      // Given the start position 0, rfind can match only at the very beginning, which makes this a
      // starts-with check.
      EXPECT_EQ(row.labelImage.rfind("assets/images/", 0), 0u) << row.labelImage;
      // The comparison works both ways: a bound row without a target fails, and so does a text or
      // button row that has one.
      const bool bound = row.kind != SettingsRowKind::text && row.kind != SettingsRowKind::button;
      EXPECT_EQ(bound, !std::holds_alternative<std::monostate>(row.target)) << row.labelImage;
    }
}

// --- encodings -------------------------------------------------------------------------

struct ShownCase {
  const char* name;
  friend std::ostream& operator<<(std::ostream& out, const ShownCase& c) { return out << c.name; }
  Id row;
  int deviceValue;
  std::optional<std::size_t> option;  // shown
  std::string shown;                   // what shows it
};

class SettingShown : public ::testing::TestWithParam<ShownCase> {};

TEST_P(SettingShown, IsTheOptionTheDevicesValuePicks) {
  const auto& row = rowOf(GetParam().row);
  const auto option = shownOption(row, GetParam().deviceValue);
  EXPECT_EQ(option, GetParam().option);
  // The cases that expect no option leave their text empty, and it is not compared.
  if (option) {
    EXPECT_EQ(row.options.at(*option).shown, GetParam().shown);
  }
}

// Lists take the device's value as the option's index and show nothing beyond the end: channel 15
// is "CH 16", 16 is none. Two-way rows only ask whether the value is zero: autoPowerOff 5 picks
// option 0, and 0 picks option 1. mixerControlViaMidi is the inverted one, on at zero.
INSTANTIATE_TEST_SUITE_P(
    Rows, SettingShown,
    ::testing::Values(ShownCase{"BatteryLithium", Id::batteryType, 2, 2, "assets/images/battTypeLithium.png"},
                      ShownCase{"BatteryUnknownShowsNone", Id::batteryType, 3, std::nullopt, ""},
                      ShownCase{"AutoPowerOffAnyValueIsTenHours", Id::autoPowerOff, 5, 0,
                                "assets/images/autoPwrOff10Hour.png"},
                      ShownCase{"AutoPowerOffZeroIsNever", Id::autoPowerOff, 0, 1, "assets/images/autoPwrOffNever.png"},
                      ShownCase{"AudioInterfaceZeroIsMultiTrack", Id::audioIfMode, 0, 1,
                                "assets/images/audioIFModeMultiTrack.png"},
                      ShownCase{"AudioInterfaceAnyValueIsStereoMix", Id::audioIfMode, 7, 0,
                                "assets/images/audioIFModeStereoMix.png"},
                      ShownCase{"MixerControlViaMidiIsOnAtZero", Id::mixerControlViaMidi, 0, 0, "on"},
                      ShownCase{"MixerControlViaMidiIsOffOtherwise", Id::mixerControlViaMidi, 1, 1, "off"},
                      ShownCase{"UsbMixMinusIsOffAtZero", Id::usbMixMinus, 0, 1, "off"},
                      ShownCase{"UsbMixMinusIsOnOtherwise", Id::usbMixMinus, 9, 0, "on"},
                      ShownCase{"RecorderModeMaster", Id::recorderMode, 1, 1, "assets/images/recModeMaster.png"},
                      ShownCase{"MidiOutThru", Id::midiOutMode, 1, 1, "assets/images/midiOutModeThru.png"},
                      ShownCase{"MidiChannelSixteen", Id::midiChannel, 15, 15, "CH 16"},
                      ShownCase{"MidiChannelBeyondShowsNone", Id::midiChannel, 16, std::nullopt, ""},
                      ShownCase{"SubOutPostMasterFader", Id::subOutPoint, 2, 2, "Post Master Fader"},
                      ShownCase{"MonitorWithComp", Id::monitorPoint, 1, 1, "Pre Master Fader + Comp"}),
    test_support::RowName());

struct TapCase {
  const char* name;
  friend std::ostream& operator<<(std::ostream& out, const TapCase& c) { return out << c.name; }
  Id row;
  int deviceValue;
  int sent;
};

class SwitchTap : public ::testing::TestWithParam<TapCase> {};

// What is sent depends on the device's value alone, not on whether the switch looks on. At 0 the
// mixer control shows on and USB mix-minus shows off, yet a tap sends 1 for both, turning the
// first off and the second on. Any other value, such as 4, sends 0.
TEST_P(SwitchTap, SendsOneAtZeroAndZeroOtherwise) {
  EXPECT_EQ(switchTapValue(rowOf(GetParam().row), GetParam().deviceValue), GetParam().sent);
}

INSTANTIATE_TEST_SUITE_P(Rows, SwitchTap,
                         ::testing::Values(TapCase{"MixerControlOnTurnsOffWithOne", Id::mixerControlViaMidi, 0, 1},
                                           TapCase{"MixerControlOffTurnsOnWithZero", Id::mixerControlViaMidi, 1, 0},
                                           TapCase{"UsbMixMinusOffTurnsOnWithOne", Id::usbMixMinus, 0, 1},
                                           TapCase{"UsbMixMinusOnAtAnyValueTurnsOff", Id::usbMixMinus, 4, 0}),
                         test_support::RowName());

}  // namespace
}  // namespace ui
