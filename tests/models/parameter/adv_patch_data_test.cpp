/*
 * Checks the ADV patch data messages in both directions, from whole SysEx frames given as lists of
 * integers. Dumps carry function code 45 and requests carry 46, each followed by a type code and
 * then that type's data. The parsing tests run one frame per table row and compare an optional
 * result, so a rejected frame is a row that expects nullopt. The building tests compare complete
 * messages, header and closing F7 included. The remaining tests cover the values, text and
 * equality of the parsed records, and the type table that parsing relies on.
 */
#include "models/parameter/adv_patch_data.h"

#include <gtest/gtest.h>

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

// The entries run from 0 to count − 1 and all differ, so a table read one byte too early or too
// late cannot compare equal. The largest table here has 95 entries, which keeps every value within
// seven bits.
std::vector<int> ccTable(std::size_t count) {
  std::vector<int> numbers(count);
  std::iota(numbers.begin(), numbers.end(), 0);
  return numbers;
}

// The type code is joined to the header text before hex() reads it, so it must be written as hex
// digits: "04" gives F0 52 00 00 45 04. The data is appended as plain integers, which lets a row
// choose the table size freely.
Message dumpMessage(const std::string& typeCode, const std::vector<int>& data) {
  return concat(concat(hex("F0 52 00 00 45 " + typeCode), data), hex("F7"));
}

// One row of the parsing table. An expected value of nullopt means that the parser must refuse the
// message.
struct DumpCase {
  std::string name;
  Message message;
  std::optional<AdvPatchDataDump> expected;
};

// GoogleTest prints a row through this operator. Without it, a failure would show the raw bytes of
// the struct instead of the row's name.
std::ostream& operator<<(std::ostream& out, const DumpCase& c) { return out << c.name; }

class AdvPatchDataDumpParsing : public testing::TestWithParam<DumpCase> {};

// The optionals are compared whole, so a wrong record, a wrong type and a wrongly accepted frame
// all fail in the same place.
TEST_P(AdvPatchDataDumpParsing, ReadsTheRecordOfItsType) {
  EXPECT_EQ(parseAdvPatchDataDump(GetParam().message), GetParam().expected);
}

using T = AdvPatchDataType;

// A file name's length, low part first, must equal the count of name bytes: 05 00 fits 10 41 00 69
// 00, while 06 00 is refused. CC tables must hold exactly 66 or 94 entries, but an effect
// parameter ignores surplus bytes. Quick-test progress keeps only its first byte even when a
// second follows; the full test reads three, so 32 14 28 gives 50, 20, 40. Type 0x103 must be
// refused as it stands, because its low byte 03 would pass for a sound pad state. Type 05 is a
// known code, yet its dump is refused here.
INSTANTIATE_TEST_SUITE_P(
    Dumps, AdvPatchDataDumpParsing,
    testing::Values(
        DumpCase{"FileNum", hex("F0 52 00 00 45 00 01 00 05 F7"),
                 AdvPatchDataDump(T::fileNum, FileNumData(1, 0, 5))},
        DumpCase{"FileNumHighPartFirst", hex("F0 52 00 00 45 00 01 01 05 F7"),
                 AdvPatchDataDump(T::fileNum, FileNumData(1, 1, 5))},
        DumpCase{"FileNumTwoBytes", hex("F0 52 00 00 45 00 01 00 F7"), std::nullopt},
        DumpCase{"FileName", hex("F0 52 00 00 45 01 02 00 03 05 00 10 41 00 69 00 F7"),
                 AdvPatchDataDump(T::fileName,
                                  FileNameData(2, FileName(0, 3, 5, 0, hex("10 41 00 69 00"))))},
        DumpCase{"AssignFileName", hex("F0 52 00 00 45 02 00 00 03 05 00 10 41 00 69 00 F7"),
                 AdvPatchDataDump(T::assignFileName,
                                  FileNameData(0, FileName(0, 3, 5, 0, hex("10 41 00 69 00"))))},
        DumpCase{"AssignedNothing", hex("F0 52 00 00 45 02 03 7F 7F 00 00 F7"),
                 AdvPatchDataDump(T::assignFileName, FileNameData(3, FileName::empty()))},
        DumpCase{"FileNameLengthMismatch", hex("F0 52 00 00 45 01 02 00 03 06 00 10 41 00 69 00 F7"),
                 std::nullopt},
        DumpCase{"FileNameFourBytes", hex("F0 52 00 00 45 01 02 00 03 00 F7"), std::nullopt},
        DumpCase{"SoundPadState", hex("F0 52 00 00 45 03 02 01 F7"),
                 AdvPatchDataDump(T::soundPadState, SoundPadStateData(2, 1))},
        DumpCase{"SoundPadStateOneByte", hex("F0 52 00 00 45 03 02 F7"), std::nullopt},
        DumpCase{"MidiCCDefaultMirelMax", dumpMessage("04", ccTable(94)),
                 AdvPatchDataDump(T::midiCCNumberDefault, MidiCCNumberDefaultData(ccTable(94)))},
        DumpCase{"MidiCCDefaultMirel", dumpMessage("04", ccTable(66)),
                 AdvPatchDataDump(T::midiCCNumberDefault, MidiCCNumberDefaultData(ccTable(66)))},
        DumpCase{"MidiCCDefault95", dumpMessage("04", ccTable(95)), std::nullopt},
        DumpCase{"MidiCCDefault67", dumpMessage("04", ccTable(67)), std::nullopt},
        DumpCase{"SdInserted", hex("F0 52 00 00 45 06 01 F7"),
                 AdvPatchDataDump(T::sdInsertedState, SdInsertedStateData(1))},
        DumpCase{"TypeWithoutData", hex("F0 52 00 00 45 06 F7"), std::nullopt},
        DumpCase{"EfxParam", hex("F0 52 00 00 45 07 01 00 68 07 F7"),
                 AdvPatchDataDump(T::efxParam, AdvEfxParamData(1, 0, 0x68, 0x07))},
        DumpCase{"EfxParamSurplusIgnored", hex("F0 52 00 00 45 07 01 00 68 07 7F F7"),
                 AdvPatchDataDump(T::efxParam, AdvEfxParamData(1, 0, 0x68, 0x07))},
        DumpCase{"EfxParamThreeBytes", hex("F0 52 00 00 45 07 01 00 68 F7"), std::nullopt},
        DumpCase{"AuxPrePost", hex("F0 52 00 00 45 08 05 01 01 F7"),
                 AdvPatchDataDump(T::auxPrePost, AdvAuxPrePostData(5, 1, 1))},
        DumpCase{"AuxPrePostTwoBytes", hex("F0 52 00 00 45 08 05 01 F7"), std::nullopt},
        DumpCase{"QuickProgressValueOnly", hex("F0 52 00 00 45 09 32 F7"),
                 AdvPatchDataDump(T::sdQuickTestProgress,
                                  AdvSdCardTestProgressData(50, std::nullopt, std::nullopt))},
        DumpCase{"QuickProgressTwoBytes", hex("F0 52 00 00 45 09 32 14 F7"),
                 AdvPatchDataDump(T::sdQuickTestProgress,
                                  AdvSdCardTestProgressData(50, std::nullopt, std::nullopt))},
        DumpCase{"FullProgress", hex("F0 52 00 00 45 0C 32 14 28 F7"),
                 AdvPatchDataDump(T::sdFullTestProgress, AdvSdCardTestProgressData(50, 20, 40))},
        DumpCase{"QuickResult", hex("F0 52 00 00 45 0A 02 F7"),
                 AdvPatchDataDump(T::sdQuickTestResult, AdvSdCardTestResultData(2))},
        DumpCase{"FullResult", hex("F0 52 00 00 45 0D 01 F7"),
                 AdvPatchDataDump(T::sdFullTestResult, AdvSdCardTestResultData(1))},
        DumpCase{"FullTestTime", hex("F0 52 00 00 45 0B 01 1E F7"),
                 AdvPatchDataDump(T::sdFullTestTime, AdvSdCardTestTimeData(1, 30))},
        DumpCase{"FullTestTimeOneByte", hex("F0 52 00 00 45 0B 01 F7"), std::nullopt},
        DumpCase{"VersionDumpFromDevice", hex("F0 52 00 00 45 05 00 F7"), std::nullopt},
        DumpCase{"UnknownType", hex("F0 52 00 00 45 0E 00 F7"), std::nullopt},
        DumpCase{"TypeAboveByteRange", {0xF0, 0x52, 0, 0, 0x45, 0x103, 0x02, 0x01, 0xF7}, std::nullopt},
        DumpCase{"RequestFunctionCode", hex("F0 52 00 00 46 03 02 01 F7"), std::nullopt},
        DumpCase{"OtherManufacturer", hex("F0 41 00 00 45 03 02 01 F7"), std::nullopt},
        DumpCase{"NoEndByte", hex("F0 52 00 00 45 03 02 01 00"), std::nullopt}),
    models_test::RowName());

// The order of the two parts differs between records. A file number has its high part first, so
// (1, 5) is 1 × 128 + 5 = 133. An effect value has its low part first, so (0x68, 0x07) is 104 + 7
// × 128 = 1000.
TEST(AdvPatchDataValues, CombineTheirSevenBitParts) {
  EXPECT_EQ(FileNumData(1, 0, 5).fileNum(), 5);
  EXPECT_EQ(FileNumData(1, 1, 5).fileNum(), 133);
  EXPECT_EQ(AdvEfxParamData(1, 0, 0x68, 0x07).paramValue(), 1000);
}

// The number comes from the first field of the three pad records. The aux record also starts with
// a 1, but that must not be reported as a pad.
TEST(AdvPatchDataValues, OnlyPadRecordsHaveAPadNumber) {
  EXPECT_EQ(soundPadNumber(FileNumData(1, 0, 5)), 1);
  EXPECT_EQ(soundPadNumber(FileNameData(2, FileName::empty())), 2);
  EXPECT_EQ(soundPadNumber(SoundPadStateData(3, 1)), 3);
  EXPECT_EQ(soundPadNumber(SdInsertedStateData(1)), std::nullopt);
  EXPECT_EQ(soundPadNumber(AdvAuxPrePostData(1, 1, 1)), std::nullopt);
}

// The text holds no field values, so two different dumps can print alike; use equality to tell
// them apart.
TEST(AdvPatchDataValues, TextIsTheClassName) {
  const AdvPatchDataDump dump(T::soundPadState, SoundPadStateData(2, 1));
  EXPECT_EQ(dump.toString(), "AdvPatchDataDump");
  EXPECT_EQ(toString(dump.data()), "SoundPadStateData");
  EXPECT_EQ(T::sdFullTestTime.toString(), "AdvPatchDataType.sdFullTestTime");
}

// Each comparison changes one thing: the type over the same record, then the pad number, then
// missing progress parts against zeros. The last shows that "not given" and 0 must stay distinct.
TEST(AdvPatchDataValues, DumpsCompareTypeAndRecord) {
  const AdvPatchDataDump file(T::fileName, FileNameData(2, FileName(0, 3, 5, 0, hex("10 41 00 69 00"))));
  EXPECT_NE(file, AdvPatchDataDump(T::assignFileName, file.data()));
  EXPECT_NE(file, AdvPatchDataDump(T::fileName, FileNameData(1, FileName(0, 3, 5, 0, hex("10 41 00 69 00")))));
  EXPECT_NE(AdvPatchDataDump(T::sdQuickTestProgress, AdvSdCardTestProgressData(50, std::nullopt, std::nullopt)),
            AdvPatchDataDump(T::sdQuickTestProgress, AdvSdCardTestProgressData(50, 0, 0)));
}

// A type's code is its index in values(), so inserting or moving an entry changes the code of
// those after it. With 14 entries the codes run from 0x00 to 0x0D, which makes 0x0E the first one
// that from() must refuse.
TEST(AdvPatchDataTypeTable, CodesArePositions) {
  const auto values = AdvPatchDataType::values();
  ASSERT_EQ(values.size(), 14u);
  for (std::size_t i = 0; i < values.size(); ++i) {
    EXPECT_EQ(values[i].code(), static_cast<int>(i));
    EXPECT_EQ(AdvPatchDataType::from(static_cast<int>(i)), values[i]);
  }
  EXPECT_EQ(T::appVersion.code(), 0x05);
  EXPECT_EQ(T::sdFullTestResult.code(), 0x0D);
  EXPECT_EQ(AdvPatchDataType::from(0x0E), std::nullopt);
  EXPECT_EQ(AdvPatchDataType::from(-1), std::nullopt);
}

// The builder is called while the rows are being made, so the test body only compares two finished
// messages.
struct RequestCase {
  std::string name;
  Message built;
  Message expected;
};

std::ostream& operator<<(std::ostream& out, const RequestCase& c) { return out << c.name; }

class AdvPatchDataRequests : public testing::TestWithParam<RequestCase> {};

TEST_P(AdvPatchDataRequests, HaveTheDeviceLayout) { EXPECT_EQ(GetParam().built, GetParam().expected); }

// Each version number is written as two seven-bit parts, low part first: 130 becomes 02 01 and 255
// becomes 7F 01. Two parts hold at most 16383, so 16389 = 16384 + 5 is written as 05 00 without an
// error. The version message uses function code 45, since it is a dump being sent, while the other
// rows are requests with 46.
INSTANTIATE_TEST_SUITE_P(
    Requests, AdvPatchDataRequests,
    testing::Values(
        RequestCase{"FileNum", buildAdvPatchDataDumpReqFileNum(1), hex("F0 52 00 00 46 00 01 F7")},
        RequestCase{"FileName", buildAdvPatchDataDumpReqFileName(2, 0x01, 0x05),
                    hex("F0 52 00 00 46 01 02 01 05 F7")},
        RequestCase{"AssignFileName", buildAdvPatchDataDumpReqAssignFileName(3),
                    hex("F0 52 00 00 46 02 03 F7")},
        RequestCase{"MidiCCNumberDefault", buildAdvPatchDataDumpReqMidiCCNumberDefault(),
                    hex("F0 52 00 00 46 04 F7")},
        RequestCase{"AppVersion", buildAdvPatchDataDumpAppVersion(1, 2, 3, 130),
                    hex("F0 52 00 00 45 05 01 00 02 00 03 00 02 01 F7")},
        RequestCase{"AppVersionLargestNumbers", buildAdvPatchDataDumpAppVersion(16383, 0, 128, 255),
                    hex("F0 52 00 00 45 05 7F 7F 00 00 00 01 7F 01 F7")},
        RequestCase{"AppVersionBitsAbove13Dropped", buildAdvPatchDataDumpAppVersion(16389, 0, 0, 0),
                    hex("F0 52 00 00 45 05 05 00 00 00 00 00 00 00 F7")}),
    models_test::RowName());

// Only the requested type is expected back; bytes that follow the type code do not appear in the
// result.
struct DeviceRequestCase {
  std::string name;
  Message message;
  std::optional<AdvPatchDataType> expected;
};

std::ostream& operator<<(std::ostream& out, const DeviceRequestCase& c) { return out << c.name; }

class DeviceRequest : public testing::TestWithParam<DeviceRequestCase> {};

TEST_P(DeviceRequest, NamesTheRequestedType) {
  EXPECT_EQ(parseAdvPatchDataDumpReq(GetParam().message), GetParam().expected);
}

// A version request is accepted with or without a surplus byte. As with dumps, the type must not
// be cut down to a byte first: 0x105 would then turn into 05, the version request.
INSTANTIATE_TEST_SUITE_P(
    Requests, DeviceRequest,
    testing::Values(
        DeviceRequestCase{"VersionRequest", hex("F0 52 00 00 46 05 F7"), T::appVersion},
        DeviceRequestCase{"VersionRequestWithSurplus", hex("F0 52 00 00 46 05 00 F7"), T::appVersion},
        DeviceRequestCase{"UnknownType", hex("F0 52 00 00 46 0E F7"), std::nullopt},
        DeviceRequestCase{"NoType", hex("F0 52 00 00 46 F7"), std::nullopt},
        DeviceRequestCase{"ADumpIsNoRequest", hex("F0 52 00 00 45 05 F7"), std::nullopt},
        DeviceRequestCase{"OtherManufacturer", hex("F0 41 00 00 46 05 F7"), std::nullopt},
        DeviceRequestCase{"TypeAboveByteRange", {0xF0, 0x52, 0, 0, 0x46, 0x105, 0xF7}, std::nullopt}),
    models_test::RowName());

}  // namespace
}  // namespace parameter
