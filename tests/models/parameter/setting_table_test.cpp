#include "models/parameter/setting_table.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "models/parameter/global_setting_dump.h"
#include "models/parameter/parameter_change.h"

namespace parameter {
namespace {

// Data bytes that fit each layout, as the device sends them.
std::vector<int> wellFormedData(DataLayout layout) {
  switch (layout) {
    case DataLayout::none: return {};
    case DataLayout::dateTime: return {24, 3, 5, 14, 7, 9};
    case DataLayout::commonSetting: return {1};
    case DataLayout::channelSetting: return {2, 1};
    case DataLayout::commonCommand: return {};
    case DataLayout::soundPadAssignFileName: return {2, 0, 3, 4, 0, 1, 2, 3, 4};
    case DataLayout::midiCcNumber: return std::vector<int>(66, 5);
    case DataLayout::soundPadMidiNote: return {1, 36, 0};
    case DataLayout::efxParam: return {1, 0, 0x68, 0x07};
    case DataLayout::auxPrePost: return {2, 1, 1};
    case DataLayout::dialogYesNo: return {3, 1};
  }
  return {};
}

// Every parameter type the device may send is parsed, or ignored because its row says
// so; and every one-byte or per-channel change it sends is a setting of the table,
// whose value the settings table keeps, except the error reports (their own service).
TEST(SettingTable, EveryTypeTheDeviceSendsIsParsedOrIgnoredOnPurpose) {
  for (const ParameterType type : ParameterType::values()) {
    midi::Message message{0xF0, 0x52, 0x00, 0x00, 0x31, type.code()};
    for (const int byte : wellFormedData(type.dataLayout())) message.push_back(byte);
    message.push_back(0xF7);
    const auto parsed = parseParameterChange(message);
    EXPECT_EQ(parsed.has_value(), type.parsedWhenReceived()) << type;
    if (parsed) {
      EXPECT_EQ(parsed->parameterType(), type);
    }

    const bool aSetting = type.dataLayout() == DataLayout::commonSetting || type.dataLayout() == DataLayout::channelSetting;
    const SettingDefinition* row = findSettingDefinition(type);
    EXPECT_EQ(row != nullptr, aSetting && type != ParameterType::error) << type;
    if (row) {
      EXPECT_EQ(row->channels > 0, type.dataLayout() == DataLayout::channelSetting) << type;
    }
  }
}

// Each model's dump carries exactly the table's stored settings of that model, at the
// table's offsets, one key per channel.
TEST(SettingTable, EachDumpHoldsTheStoredSettingsAtTheirOffsets) {
  for (const midi::DeviceType model : midi::DeviceType::values()) {
    const GlobalSettingDumpLayout& layout = globalSettingDumpLayout(model);
    midi::Message dump(layout.minMessageSize, 0);
    const std::vector<int> head{0xF0, 0x52, 0x00, 0x00, 0x2A, layout.minCount & 0x7F, layout.minCount >> 7};
    std::copy(head.begin(), head.end(), dump.begin());
    dump.back() = 0xF7;
    std::vector<std::string> expected;
    int marker = 1;
    for (const SettingDefinition& setting : settingTable()) {
      const auto offset = dumpOffset(setting, model);
      EXPECT_EQ(offset.has_value() && !settingOnModel(setting, model), false) << setting.type;
      if (!offset) continue;
      for (int ch = 0; ch < std::max(setting.channels, 1); ++ch) {
        dump[static_cast<std::size_t>(*offset + ch)] = marker++;
        expected.push_back(ParameterTypeExt::getGlobalSettingKey(
            setting.type, setting.channels ? std::optional<int>(ch) : std::nullopt));
      }
    }
    const auto parsed = parseGlobalSettingDump(dump);
    ASSERT_TRUE(parsed) << model;
    EXPECT_EQ(parsed->settings().size(), expected.size()) << model;
    marker = 1;
    for (const std::string& key : expected) {
      const auto found = parsed->settings().find(key);
      ASSERT_NE(found, parsed->settings().end()) << key;
      EXPECT_EQ(found->second, marker++) << key;
    }
  }
}

}  // namespace
}  // namespace parameter
