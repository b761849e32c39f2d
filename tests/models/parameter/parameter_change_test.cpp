/*
 * Checks parameter change messages, function code 31, as they are parsed into a ParameterChange
 * and built from one. A change pairs a type with a data record, and the type code decides how the
 * bytes after it are read. Parsing rows expect either that pair or nullopt, with sizes just below
 * and above each limit. Building rows start from a change and compare the whole message. The last
 * tests cover the two-part effect value, equality and text. The two directions are not mirror
 * images: some changes can be built that the parser refuses.
 */
#include "models/parameter/parameter_change.h"

#include <gtest/gtest.h>

#include <climits>
#include <numeric>
#include <optional>
#include <string>

#include "models/bytes.h"
#include "models/parameter/print.h"

namespace parameter {
namespace {

using midi::FileName;
using midi::Message;
using models_test::concat;
using models_test::hex;

// 0, 1, 2, … count − 1: a CC table whose entries all differ.
std::vector<int> ccTable(std::size_t count) {
  std::vector<int> numbers(count);
  std::iota(numbers.begin(), numbers.end(), 0);
  return numbers;
}

// The type code is text because it is joined to the header before hex() converts both, so "0E"
// must be given without a 0x prefix. The data goes in as integers, which makes it easy to try
// table sizes on either side of the accepted ones.
Message changeMessage(const std::string& typeCode, const std::vector<int>& data) {
  return concat(concat(hex("F0 52 00 00 31 " + typeCode), data), hex("F7"));
}

// One message and what it must parse to; nullopt stands for a message that has to be refused.
struct ParseCase {
  std::string name;
  Message message;
  std::optional<ParameterChange> expected;
};

// Makes GoogleTest show the row's name in its output rather than the bytes of the struct.
std::ostream& operator<<(std::ostream& out, const ParseCase& c) { return out << c.name; }

class ParameterChangeParsing : public testing::TestWithParam<ParseCase> {};

// The parser gets the message and nothing else, so all it can judge by is the header, the type
// code and the number of data bytes. Comparing the optionals checks acceptance and content at
// once.
TEST_P(ParameterChangeParsing, AcceptsOnlyTheLayoutOfItsType) {
  EXPECT_EQ(parseParameterChange(GetParam().message), GetParam().expected);
}

// How surplus data is treated depends on the type: plain settings, channel settings and date-time
// ignore it, while pad notes, effect parameters and aux points must have the exact size. A file
// name length is low part + 128 × high part, so 02 01 announces 130 bytes. Each part needs its own
// range check: −127 and 1 add up to 1, which matches the single name byte, and INT_MAX twice would
// overflow an int. The type code must not be masked either, since 0x101 and −0xFF both have the
// low byte 01, a battery setting.
INSTANTIATE_TEST_SUITE_P(
    Changes, ParameterChangeParsing,
    testing::Values(
        // Commands carry no data; whatever follows is ignored.
        ParseCase{"FactoryReset", hex("F0 52 00 00 31 0A F7"),
                  ParameterChange(ParameterType::factoryReset, CommonCommandData())},
        ParseCase{"FactoryResetWithData", hex("F0 52 00 00 31 0A 05 F7"),
                  ParameterChange(ParameterType::factoryReset, CommonCommandData())},
        ParseCase{"KeepAlive", hex("F0 52 00 00 31 0B F7"),
                  ParameterChange(ParameterType::keepAlive, CommonCommandData())},
        // One-byte settings.
        ParseCase{"CommonSettingWithoutData", hex("F0 52 00 00 31 01 F7"), std::nullopt},
        ParseCase{"CommonSettingSurplusIgnored", hex("F0 52 00 00 31 01 02 03 F7"),
                  ParameterChange(ParameterType::batteryType, CommonSettingData(2))},
        ParseCase{"RecorderMode", hex("F0 52 00 00 31 04 01 F7"),
                  ParameterChange(ParameterType::recorderMode, CommonSettingData(1))},
        ParseCase{"DeviceError", hex("F0 52 00 00 31 10 05 F7"),
                  ParameterChange(ParameterType::error, CommonSettingData(5))},
        ParseCase{"SdCardFullTest", hex("F0 52 00 00 31 1C 00 F7"),
                  ParameterChange(ParameterType::sdCardFullTest, CommonSettingData(0))},
        // Per-channel settings.
        ParseCase{"ChannelSettingOneByte", hex("F0 52 00 00 31 06 01 F7"), std::nullopt},
        ParseCase{"ChannelSetting", hex("F0 52 00 00 31 06 01 02 F7"),
                  ParameterChange(ParameterType::soundPadPlayMode, ChannelSettingData(1, 2))},
        ParseCase{"ChannelSettingSurplusIgnored", hex("F0 52 00 00 31 17 03 01 7F F7"),
                  ParameterChange(ParameterType::midiClockSyncEnable, ChannelSettingData(3, 1))},
        // Date and time.
        ParseCase{"DateTime", hex("F0 52 00 00 31 00 18 03 05 0E 07 09 F7"),
                  ParameterChange(ParameterType::dateTime, DateTimeData(24, 3, 5, 14, 7, 9))},
        ParseCase{"DateTimeSurplusIgnored", hex("F0 52 00 00 31 00 18 03 05 0E 07 09 01 F7"),
                  ParameterChange(ParameterType::dateTime, DateTimeData(24, 3, 5, 14, 7, 9))},
        ParseCase{"DateTimeFiveBytes", hex("F0 52 00 00 31 00 18 03 05 0E 07 F7"), std::nullopt},
        // Sound pad assignment: the length field must match the name bytes.
        ParseCase{"AssignFileName", hex("F0 52 00 00 31 05 02 00 03 04 00 01 02 03 04 F7"),
                  ParameterChange(ParameterType::soundPadAssignFileName,
                                  SoundPadAssignFileNameData(2, FileName(0, 3, 4, 0, hex("01 02 03 04"))))},
        ParseCase{"AssignFileNameLengthTooLarge",
                  hex("F0 52 00 00 31 05 02 00 03 05 00 01 02 03 04 F7"), std::nullopt},
        ParseCase{"AssignFileNameLengthTooSmall",
                  hex("F0 52 00 00 31 05 02 00 03 03 00 01 02 03 04 F7"), std::nullopt},
        ParseCase{"AssignFileNameNoLength", hex("F0 52 00 00 31 05 02 00 03 00 F7"), std::nullopt},
        ParseCase{"UnassignedPad", hex("F0 52 00 00 31 05 01 7F 7F 00 00 F7"),
                  ParameterChange(ParameterType::soundPadAssignFileName,
                                  SoundPadAssignFileNameData(1, FileName::empty()))},
        ParseCase{"AssignFileNameLengthHighPart",
                  concat(concat(hex("F0 52 00 00 31 05 00 00 01 02 01"), std::vector<int>(130, 0x20)),
                         hex("F7")),
                  ParameterChange(ParameterType::soundPadAssignFileName,
                                  SoundPadAssignFileNameData(
                                      0, FileName(0, 1, 2, 1, std::vector<int>(130, 0x20))))},
        ParseCase{"AssignFileNameHugeLength",
                  {0xF0, 0x52, 0, 0, 0x31, 0x05, 0, 0, 1, INT_MAX, INT_MAX, 0x41, 0xF7}, std::nullopt},
        ParseCase{"AssignFileNameNegativeLengthPart",
                  {0xF0, 0x52, 0, 0, 0x31, 0x05, 0, 0, 1, -127, 1, 0x41, 0xF7}, std::nullopt},
        // MIDI CC number tables: the size of either model, whichever is connected.
        ParseCase{"MidiCCNumberMirel", changeMessage("0E", ccTable(66)),
                  ParameterChange(ParameterType::midiCCNumber, MidiCCNumberData(ccTable(66)))},
        ParseCase{"MidiCCNumberMirelMax", changeMessage("0E", ccTable(94)),
                  ParameterChange(ParameterType::midiCCNumber, MidiCCNumberData(ccTable(94)))},
        ParseCase{"MidiCCNumber65", changeMessage("0E", ccTable(65)), std::nullopt},
        ParseCase{"MidiCCNumber67", changeMessage("0E", ccTable(67)), std::nullopt},
        ParseCase{"MidiCCNumber93", changeMessage("0E", ccTable(93)), std::nullopt},
        ParseCase{"MidiCCNumber95", changeMessage("0E", ccTable(95)), std::nullopt},
        // Fixed sizes.
        ParseCase{"SoundPadMidiNote", hex("F0 52 00 00 31 0F 01 24 00 F7"),
                  ParameterChange(ParameterType::soundPadMidiNote, SoundPadMidiNoteData(1, 36, 0))},
        ParseCase{"SoundPadMidiNoteTwoBytes", hex("F0 52 00 00 31 0F 01 24 F7"), std::nullopt},
        ParseCase{"SoundPadMidiNoteFourBytes", hex("F0 52 00 00 31 0F 01 24 00 00 F7"), std::nullopt},
        ParseCase{"EfxParam", hex("F0 52 00 00 31 13 01 00 68 07 F7"),
                  ParameterChange(ParameterType::efxParam, EfxParamData(1, 0, 0x68, 0x07))},
        ParseCase{"EfxParamThreeBytes", hex("F0 52 00 00 31 13 01 00 68 F7"), std::nullopt},
        ParseCase{"EfxParamFiveBytes", hex("F0 52 00 00 31 13 01 00 68 07 00 F7"), std::nullopt},
        ParseCase{"AuxPrePost", hex("F0 52 00 00 31 14 02 01 01 F7"),
                  ParameterChange(ParameterType::auxPrePost, AuxPrePostData(2, 1, 1))},
        ParseCase{"AuxPrePostFourBytes", hex("F0 52 00 00 31 14 02 01 01 00 F7"), std::nullopt},
        ParseCase{"AuxPrePostTwoBytes", hex("F0 52 00 00 31 14 02 01 F7"), std::nullopt},
        // Types the device never sends as changes, and codes outside the table.
        ParseCase{"AppVersion", hex("F0 52 00 00 31 11 00 F7"), std::nullopt},
        ParseCase{"DialogYesNo", hex("F0 52 00 00 31 12 01 01 F7"), std::nullopt},
        ParseCase{"ErrorRes", hex("F0 52 00 00 31 40 00 F7"), std::nullopt},
        ParseCase{"UnknownType", hex("F0 52 00 00 31 1D 00 F7"), std::nullopt},
        ParseCase{"TypeAboveByteRange", {0xF0, 0x52, 0, 0, 0x31, 0x101, 0x02, 0xF7}, std::nullopt},
        ParseCase{"NegativeType", {0xF0, 0x52, 0, 0, 0x31, -0xFF, 0x02, 0xF7}, std::nullopt},
        // Not a parameter change at all.
        ParseCase{"NoTypeByte", hex("F0 52 00 00 31 F7"), std::nullopt},
        ParseCase{"OtherFunctionCode", hex("F0 52 00 00 45 01 02 F7"), std::nullopt},
        ParseCase{"Acknowledgement", hex("F0 52 00 00 00 01 F7"), std::nullopt},
        ParseCase{"OtherManufacturer", hex("F0 41 00 00 31 01 02 F7"), std::nullopt},
        ParseCase{"NoEndByte", hex("F0 52 00 00 31 01 02 03"), std::nullopt},
        ParseCase{"Empty", {}, std::nullopt}),
    models_test::RowName());

// The change is not optional, unlike in the parsing rows: each row has a valid object to write and
// one exact message as its result.
struct BuildCase {
  std::string name;
  ParameterChange change;
  Message expected;
};

// Serves the same purpose as the operator for parsing rows; a change printed by its own text would
// show only its class name.
std::ostream& operator<<(std::ostream& out, const BuildCase& c) { return out << c.name; }

class ParameterChangeBuilding : public testing::TestWithParam<BuildCase> {};

// The whole message is compared, so a missing F7, a wrong header byte or fields written in another
// order each fail the row.
TEST_P(ParameterChangeBuilding, WritesTypeCodeThenData) {
  EXPECT_EQ(buildParameterChange(GetParam().change), GetParam().expected);
}

// Changes come from the named helpers or straight from the constructor, and both must lead to the
// same kind of message. A pad is cleared by sending the empty file name, written as 7F 7F with the
// length 00 00. Dialog answers are the dialog's number followed by 00 for no or 01 for yes; the
// parser refuses that type, so these messages go one way. The CC table row has three entries,
// which shows that the builder writes a table of any length given here, although parsing accepts
// only 66 or 94.
INSTANTIATE_TEST_SUITE_P(
    Changes, ParameterChangeBuilding,
    testing::Values(
        BuildCase{"BatteryType", ParameterChange::commonSetting(CommonSetting::batteryType, 2),
                  hex("F0 52 00 00 31 01 02 F7")},
        BuildCase{"KeepAlive", ParameterChange::commonCommand(CommonCommand::keepAlive),
                  hex("F0 52 00 00 31 0B F7")},
        BuildCase{"FactoryReset", ParameterChange::commonCommand(CommonCommand::factoryReset),
                  hex("F0 52 00 00 31 0A F7")},
        BuildCase{"SoundPadLevel",
                  ParameterChange::channelSetting(ChannelSetting::soundPadLevel, 3, 100),
                  hex("F0 52 00 00 31 07 03 64 F7")},
        BuildCase{"StartFullTest", ParameterChange::commonSetting(CommonSetting::sdCardFullTest, 1),
                  hex("F0 52 00 00 31 1C 01 F7")},
        BuildCase{"CancelQuickTest",
                  ParameterChange::commonSetting(CommonSetting::sdCardQuickTest, 0),
                  hex("F0 52 00 00 31 1B 00 F7")},
        BuildCase{"RecorderMode", ParameterChange(ParameterType::recorderMode, CommonSettingData(1)),
                  hex("F0 52 00 00 31 04 01 F7")},
        BuildCase{"DateTime",
                  ParameterChange(ParameterType::dateTime, DateTimeData(24, 3, 5, 14, 7, 9)),
                  hex("F0 52 00 00 31 00 18 03 05 0E 07 09 F7")},
        BuildCase{"AnswerNoToFullTest",
                  ParameterChange(ParameterType::dialogYesNo, DialogYesNoData(15, DialogYesNoOption::no)),
                  hex("F0 52 00 00 31 12 0F 00 F7")},
        BuildCase{"AnswerYesToResample",
                  ParameterChange(ParameterType::dialogYesNo, DialogYesNoData(6, DialogYesNoOption::yes)),
                  hex("F0 52 00 00 31 12 06 01 F7")},
        BuildCase{"AssignFile",
                  ParameterChange(ParameterType::soundPadAssignFileName,
                                  SoundPadAssignFileNameData(2, FileName(0, 3, 5, 0, hex("10 41 00 69 00")))),
                  hex("F0 52 00 00 31 05 02 00 03 05 00 10 41 00 69 00 F7")},
        BuildCase{"UnassignPad",
                  ParameterChange(ParameterType::soundPadAssignFileName,
                                  SoundPadAssignFileNameData(1, FileName::empty())),
                  hex("F0 52 00 00 31 05 01 7F 7F 00 00 F7")},
        BuildCase{"PadWithoutNote",
                  ParameterChange(ParameterType::soundPadMidiNote, SoundPadMidiNoteData(0, 0, 1)),
                  hex("F0 52 00 00 31 0F 00 00 01 F7")},
        BuildCase{"EffectParameter",
                  ParameterChange(ParameterType::efxParam, EfxParamData(1, 1, 0x68, 0x07)),
                  hex("F0 52 00 00 31 13 01 01 68 07 F7")},
        BuildCase{"AuxSendPoint", ParameterChange(ParameterType::auxPrePost, AuxPrePostData(2, 1, 1)),
                  hex("F0 52 00 00 31 14 02 01 01 F7")},
        BuildCase{"MidiCCTable",
                  ParameterChange(ParameterType::midiCCNumber, MidiCCNumberData(hex("10 11 12"))),
                  hex("F0 52 00 00 31 0E 10 11 12 F7")}),
    models_test::RowName());

TEST(ParameterData, ComputesTheTwoPartEffectValue) {
  // The low part comes first: 104 + 7 × 128 = 1000, the same pair of bytes as in the message rows.
  EXPECT_EQ(EfxParamData(0, 0, 0x68, 0x07).value(), 1000);
  // The largest value two seven-bit parts can hold: 127 + 127 × 128 = 16383.
  EXPECT_EQ(EfxParamData(0, 0, 0x7F, 0x7F).value(), 16383);
}

// Each unequal case differs from its partner in one respect: a data value, the type, or the class
// of the data. Equality must look at all three, because the parsing rows depend on it to notice a
// wrong result.
TEST(ParameterChangeEquality, ComparesTypeAndDataByValue) {
  const ParameterChange level(ParameterType::soundPadLevel, ChannelSettingData(1, 50));
  EXPECT_EQ(level, ParameterChange(ParameterType::soundPadLevel, ChannelSettingData(1, 50)));
  EXPECT_NE(level, ParameterChange(ParameterType::soundPadLevel, ChannelSettingData(1, 51)));
  // Both types use the same data class with the same values here, so only the type can tell the
  // changes apart.
  EXPECT_NE(level, ParameterChange(ParameterType::soundPadPlayMode, ChannelSettingData(1, 50)));
  // Same bytes, other data class.
  EXPECT_NE(ParameterChange(ParameterType::auxPrePost, AuxPrePostData(1, 2, 3)),
            ParameterChange(ParameterType::auxPrePost, SoundPadMidiNoteData(1, 2, 3)));
  // The helper must give the same object as the constructor. A command's data has no fields, so
  // two of them are equal whenever their types are.
  EXPECT_EQ(ParameterChange(ParameterType::keepAlive, CommonCommandData()),
            ParameterChange::commonCommand(CommonCommand::keepAlive));
}

// The text leaves out type and values, so changes that are unequal can still print the same. It
// names the class of the data actually held, which separates the records even when their bytes
// match.
TEST(ParameterChangeText, IsTheClassNameAlone) {
  const ParameterChange change(ParameterType::soundPadLevel, ChannelSettingData(1, 50));
  EXPECT_EQ(change.toString(), "ParameterChange");
  EXPECT_EQ(toString(change.data()), "ChannelSettingData");
  // The record is wrapped in ParameterData first, so the text is chosen from what the wrapper
  // holds. A record with fields and one without are both tried, and neither adds anything beyond
  // its name.
  EXPECT_EQ(toString(ParameterData(DialogYesNoData(3, DialogYesNoOption::yes))), "DialogYesNoData");
  EXPECT_EQ(toString(ParameterData(CommonCommandData())), "CommonCommandData");
}

}  // namespace
}  // namespace parameter
