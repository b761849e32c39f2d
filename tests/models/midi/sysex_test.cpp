/*
 * Checks the framing of SysEx messages, the function code table and the unpacking of 7-bit data.
 * Recognition is layered: a general frame needs only its start and end bytes, and an application
 * message also needs the fixed header and a function code. Frame checks and builders take values
 * as they are, whereas `decode7bitData` reduces each value to its low 8 bits. Callers therefore
 * cannot rely on one common treatment of values outside a byte.
 */
#include "models/midi/sysex.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "models/bytes.h"

namespace midi {
namespace {

using models_test::hex;

// In all rows an application message is also a SysEx message, but not the other way round.
struct FrameCase {
  std::string name;
  Message message;
  bool isSysEx;
  bool isAppSysEx;
};

std::ostream& operator<<(std::ostream& out, const FrameCase& c) { return out << c.name; }

class FrameRecognition : public testing::TestWithParam<FrameCase> {};

TEST_P(FrameRecognition, TellsSysExAndApplicationMessagesApart) {
  EXPECT_EQ(SysEx::isSysExMsg(GetParam().message), GetParam().isSysEx);
  EXPECT_EQ(AppSysEx::isSysExMsg(GetParam().message), GetParam().isAppSysEx);
}

// A general frame needs at least three values. An application message needs six: F0, 52, 00, 00,
// the function code and F7; its payload may be empty. Values are compared whole: 0x1F0 is no start
// byte, and -0xAE does not pass as 52 although its low 8 bits are 52.
INSTANTIATE_TEST_SUITE_P(
    Frames, FrameRecognition,
    testing::Values(
        FrameCase{"Empty", {}, false, false},
        FrameCase{"StartOnly", hex("F0"), false, false},
        FrameCase{"TwoBytesAreNoFrame", hex("F0 F7"), false, false},
        FrameCase{"ShortestFrame", hex("F0 00 F7"), true, false},
        FrameCase{"NoEndByte", hex("F0 52 00 00 31 05"), false, false},
        FrameCase{"NoStartByte", hex("00 52 00 00 31 05 F7"), false, false},
        FrameCase{"FiveBytesWithHeaderIsTooShort", hex("F0 52 00 00 F7"), true, false},
        FrameCase{"EmptyPayloadIsApplicationMessage", hex("F0 52 00 00 31 F7"), true, true},
        FrameCase{"ParameterChange", hex("F0 52 00 00 31 01 02 F7"), true, true},
        FrameCase{"OtherManufacturer", hex("F0 53 00 00 31 05 F7"), true, false},
        FrameCase{"NonZeroByte2", hex("F0 52 01 00 31 05 F7"), true, false},
        FrameCase{"NonZeroByte3", hex("F0 52 00 01 31 05 F7"), true, false},
        FrameCase{"IdentityReplyIsNoApplicationMessage",
                  hex("F0 7E 00 06 02 52 72 00 0B 00 30 31 31 30 F7"), true, false},
        FrameCase{"StartAboveByteRange", {0x1F0, 0x52, 0x00, 0x00, 0x31, 0xF7}, false, false},
        FrameCase{"ManufacturerAboveByteRange", {0xF0, 0x152, 0x00, 0x00, 0x31, 0xF7}, true, false},
        FrameCase{"NegativeValues", {0xF0, -0xAE, INT_MIN, 0, 0x31, 0xF7}, true, false}),
    models_test::RowName());

TEST(SysExBuilders, FrameTheBodyAndAddTheHeader) {
  // An empty body is built without complaint, yet the result F0 F7 is too short for `isSysExMsg`
  // to accept.
  EXPECT_EQ(SysEx::build({}), hex("F0 F7"));
  EXPECT_EQ(SysEx::build(hex("01 02 03")), hex("F0 01 02 03 F7"));
  EXPECT_EQ(SysEx::buildUnivNonRTSysEx(), hex("F0 7E 00 06 01 F7"));
  EXPECT_EQ(AppSysEx::build(FunctionCode::globalSettingDumpRequest), hex("F0 52 00 00 2B F7"));
  EXPECT_EQ(AppSysEx::build(FunctionCode::recorderEditorMessage, hex("01")),
            hex("F0 52 00 00 67 01 F7"));
}

// The builder neither masks nor refuses a value, so keeping the payload within 0 to 127 is up to
// the caller.
TEST(SysExBuilders, PassValuesThroughUnchecked) {
  EXPECT_EQ(AppSysEx::build(FunctionCode::parameterChange, {300, -1}),
            (Message{0xF0, 0x52, 0x00, 0x00, 0x31, 300, -1, 0xF7}));
}

TEST(FunctionCodeTable, CarriesTheProtocolCodes) {
  // The order matters here: the loop compares each entry with the same position in `values()`, so
  // a new or moved code has to be entered at the matching place.
  const std::vector<std::pair<FunctionCode, int>> expected{
      {FunctionCode::globalSettingDumpRequest, 0x2B},
      {FunctionCode::parameterChange, 0x31},
      {FunctionCode::advPatchDataDump, 0x45},
      {FunctionCode::advPatchDataDumpRequest, 0x46},
      {FunctionCode::recorderEditorMessage, 0x67}};
  // Stops the test before the loop could index past the end of a shorter table.
  ASSERT_EQ(FunctionCode::values().size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(FunctionCode::values()[i], expected[i].first);
    EXPECT_EQ(expected[i].first.code(), expected[i].second);
    EXPECT_EQ(FunctionCode::from(expected[i].second), expected[i].first);
  }
  // The acknowledgement and the dump itself have no value of their own.
  EXPECT_EQ(FunctionCode::from(0x00), std::nullopt);
  EXPECT_EQ(FunctionCode::from(0x2A), std::nullopt);
  EXPECT_EQ(FunctionCode::from(-0x31), std::nullopt);
  EXPECT_EQ(FunctionCode::parameterChange.toString(), "FunctionCode.parameterChange");
}

struct DecodeCase {
  std::string name;
  std::vector<int> encoded;
  std::vector<int> decoded;
};

std::ostream& operator<<(std::ostream& out, const DecodeCase& c) { return out << c.name; }

class SevenBitDecoding : public testing::TestWithParam<DecodeCase> {};

TEST_P(SevenBitDecoding, RestoresBitSevenFromEachGroupHeader) {
  const auto decoded = MidiUtil::decode7bitData(GetParam().encoded);
  // The result is copied into an `int` vector to compare it with the row.
  EXPECT_EQ(std::vector<int>(decoded.begin(), decoded.end()), GetParam().decoded);
}

// Header bit 6 belongs to the first data byte of a group and bit 0 to the seventh. In the row with
// a full and a short group, 41 has bits 6 and 0 set, so 10 becomes 90 and 70 becomes F0. The
// second header, 05, refers to the fifth and seventh bytes, which that group lacks, so 01 and 02
// stay unchanged. A header without data adds nothing.
INSTANTIATE_TEST_SUITE_P(
    Examples, SevenBitDecoding,
    testing::Values(
        DecodeCase{"Empty", {}, {}},
        DecodeCase{"HeaderOnly", hex("7F"), {}},
        DecodeCase{"HeaderBit7IsNeverUsed", hex("80 01"), hex("01")},
        DecodeCase{"FirstDataByteTakesHeaderBit6", hex("40 00"), hex("80")},
        DecodeCase{"SeventhDataByteTakesHeaderBit0", hex("01 00 00 00 00 00 00 00"),
                   hex("00 00 00 00 00 00 80")},
        DecodeCase{"FullGroupThenShortGroup", hex("41 10 20 30 40 50 60 70 05 01 02"),
                   hex("90 20 30 40 50 60 F0 01 02")},
        DecodeCase{"PackedFileName", hex("10 41 00 69 00"), hex("41 00 E9 00")},
        DecodeCase{"TwoFullGroups", hex("7F 00 01 02 03 04 05 06 00 07 08 09 0A 0B 0C 0D"),
                   hex("80 81 82 83 84 85 86 07 08 09 0A 0B 0C 0D")},
        DecodeCase{"SecondHeaderAlone", hex("00 01 02 03 04 05 06 07 7F"),
                   hex("01 02 03 04 05 06 07")},
        // Values outside a byte are taken as their low 8 bits; the output stays bytes.
        DecodeCase{"ValuesAboveByteRange", {0x17F, 0x100, 0x2FF}, hex("80 FF")},
        DecodeCase{"NegativeValues", {-1, -0x80}, hex("80")}),
    models_test::RowName());

TEST(SevenBitDecodingLength, IsInputMinusOneHeaderPerStartedGroup) {
  for (std::size_t n = 0; n <= 33; ++n) {
    const std::vector<int> encoded(n, 0x55);
    // `(n + 7) / 8` rounds up to the number of groups begun: 9 input bytes have 2 headers and give
    // 7, and 33 have 5 and give 28. The range includes zero and lengths that end in a lone header.
    EXPECT_EQ(MidiUtil::decode7bitData(encoded).size(), n - (n + 7) / 8) << n << " input bytes";
  }
}

}  // namespace
}  // namespace midi
