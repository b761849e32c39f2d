/*
 * Pins down the code tables of the parameter enumerations and the text keys made from them. A type
 * must survive the trip from value to code and back through from(), and a code without a value
 * must give nullopt. The setting and command enumerations are then checked as subsets that borrow
 * their name and code from a ParameterType. Because tables are compared by index, adding or
 * reordering a value means changing the expected lists here too.
 */
#include "models/parameter/parameter_type.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace parameter {
namespace {

TEST(ParameterTypeTable, CodesArePositionsExceptErrorRes) {
  const auto values = ParameterType::values();
  ASSERT_EQ(values.size(), 30u);
  // The bound i + 1 leaves out the last value, whose code is not its position: indexes 0 to 28 are
  // compared with codes 0x00 to 0x1C, and errorRes at index 29 is checked on its own below.
  for (std::size_t i = 0; i + 1 < values.size(); ++i) {
    EXPECT_EQ(values[i].code(), static_cast<int>(i)) << values[i];
    EXPECT_EQ(ParameterType::from(static_cast<int>(i)), values[i]);
  }
  EXPECT_EQ(values.back(), ParameterType::errorRes);
  EXPECT_EQ(ParameterType::errorRes.code(), 0x40);
  EXPECT_EQ(ParameterType::from(0x40), ParameterType::errorRes);
}

TEST(ParameterTypeTable, SpotChecksOfCodesAndNames) {
  const std::vector<std::pair<ParameterType, std::pair<int, std::string>>> expected{
      {ParameterType::dateTime, {0x00, "ParameterType.dateTime"}},
      {ParameterType::batteryType, {0x01, "ParameterType.batteryType"}},
      {ParameterType::soundPadAssignFileName, {0x05, "ParameterType.soundPadAssignFileName"}},
      {ParameterType::factoryReset, {0x0A, "ParameterType.factoryReset"}},
      {ParameterType::keepAlive, {0x0B, "ParameterType.keepAlive"}},
      {ParameterType::midiCCNumber, {0x0E, "ParameterType.midiCCNumber"}},
      {ParameterType::error, {0x10, "ParameterType.error"}},
      {ParameterType::appVersion, {0x11, "ParameterType.appVersion"}},
      {ParameterType::dialogYesNo, {0x12, "ParameterType.dialogYesNo"}},
      {ParameterType::usbAudioIFMode, {0x18, "ParameterType.usbAudioIFMode"}},
      {ParameterType::sdCardFullTest, {0x1C, "ParameterType.sdCardFullTest"}},
      {ParameterType::errorRes, {0x40, "ParameterType.errorRes"}}};
  for (const auto& [type, codeAndText] : expected) {
    EXPECT_EQ(type.code(), codeAndText.first);
    EXPECT_EQ(type.toString(), codeAndText.second);
  }
}

TEST(ParameterTypeTable, UnknownCodesHaveNoValue) {
  // 0x1D is the first code after sdCardFullTest, and 0x3F and 0x41 enclose errorRes. 0x100 and
  // 0x101 catch a lookup that cuts the code to a byte, which would turn them into dateTime and
  // batteryType.
  for (const int code : {0x1D, 0x3F, 0x41, 0x7F, -1, 0x100, 0x101}) {
    EXPECT_EQ(ParameterType::from(code), std::nullopt) << code;
  }
}

TEST(SettingEnumerations, NameTheParameterTypeOfTheSameName) {
  const std::vector<std::string> commonSettings{
      "batteryType", "autoPowerOff", "mixerControlViaMidi", "midiOutMode",
      "midiChannel", "usbMixMinus",  "midiClockSyncSource", "usbAudioIFMode",
      "monitorPoint", "subOutPoint", "sdCardQuickTest",     "sdCardFullTest"};
  // Stops the test on a size mismatch, since the loop indexes values() by the length of the
  // expected list.
  ASSERT_EQ(CommonSetting::values().size(), commonSettings.size());
  for (std::size_t i = 0; i < commonSettings.size(); ++i) {
    const CommonSetting setting = CommonSetting::values()[i];
    EXPECT_EQ(setting.parameterType().name(), commonSettings[i]);
    EXPECT_EQ(setting.toString(), "CommonSetting." + commonSettings[i]);
    EXPECT_EQ(CommonSetting::from(setting.parameterType().code()), setting);
  }
  // Both codes belong to real parameter types, yet they are no common settings, so the narrower
  // lookup must turn them down.
  EXPECT_EQ(CommonSetting::from(ParameterType::recorderMode.code()), std::nullopt);
  EXPECT_EQ(CommonSetting::from(ParameterType::sdCardReaderMode.code()), std::nullopt);

  const std::vector<std::string> channelSettings{"soundPadPlayMode", "soundPadLevel",
                                                 "soundPadPlayBtn", "midiClockSyncEnable"};
  ASSERT_EQ(ChannelSetting::values().size(), channelSettings.size());
  for (std::size_t i = 0; i < channelSettings.size(); ++i) {
    EXPECT_EQ(ChannelSetting::values()[i].parameterType().name(), channelSettings[i]);
  }

  ASSERT_EQ(CommonCommand::values().size(), 2u);
  EXPECT_EQ(CommonCommand::factoryReset.parameterType(), ParameterType::factoryReset);
  EXPECT_EQ(CommonCommand::keepAlive.parameterType(), ParameterType::keepAlive);
  EXPECT_EQ(CommonCommand::from(0x0B), CommonCommand::keepAlive);
}

TEST(DialogYesNoOptionTable, CarriesItsCodes) {
  EXPECT_EQ(DialogYesNoOption::no.code(), 0);
  EXPECT_EQ(DialogYesNoOption::yes.code(), 1);
  EXPECT_EQ(DialogYesNoOption::others.code(), 2);
  EXPECT_EQ(DialogYesNoOption::from(1), DialogYesNoOption::yes);
  // 3 is the first code past others; out-of-range codes give nullopt and do not fall back to
  // others.
  EXPECT_EQ(DialogYesNoOption::from(3), std::nullopt);
  EXPECT_EQ(DialogYesNoOption::from(-1), std::nullopt);
  EXPECT_EQ(DialogYesNoOption::others.toString(), "DialogYesNoOption.others");
}

TEST(GlobalSettingKey, IsTheTypeTextWithAnOptionalChannel) {
  EXPECT_EQ(ParameterTypeExt::getGlobalSettingKey(ParameterType::batteryType),
            "ParameterType.batteryType");
  EXPECT_EQ(ParameterTypeExt::getGlobalSettingKey(ParameterType::soundPadLevel, 2),
            "ParameterType.soundPadLevelCh2");
  // Channel 0 still gets its suffix, so a key for channel 0 differs from a key without a channel.
  EXPECT_EQ(ParameterTypeExt::getGlobalSettingKey(ParameterType::midiClockSyncEnable, 0),
            "ParameterType.midiClockSyncEnableCh0");
  EXPECT_EQ(ParameterTypeExt::getGlobalSettingKey(ParameterType::soundPadPlayMode, 12),
            "ParameterType.soundPadPlayModeCh12");
}

}  // namespace
}  // namespace parameter
