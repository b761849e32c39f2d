/*
 * Checks the SD card exchange: the request, the reply with status, remaining time and two
 * capacities, and the arithmetic on those capacities. The parser picks the field offsets from the
 * message length and returns no value for other lengths or headers. Capacities stay raw ten-byte
 * arrays in the reply; `parseSdCardCapacity` turns them into a number, which is then divided by a
 * unit for display.
 */
#include "models/midi/recorder_editor_message.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "models/bytes.h"

namespace midi {
namespace {

using models_test::concat;
using models_test::hex;

// Builds a capacity from hex text. The text must not give more than the ten bytes the array holds;
// with fewer, the remaining ones stay zero.
SdCardCapacity capacity(std::string_view bytes) {
  const auto list = hex(bytes);
  std::array<int, 10> array{};
  std::copy(list.begin(), list.end(), array.begin());
  return SdCardCapacity(array);
}

// Each byte carries seven bits, lowest group first, so byte n counts in steps of 128^n. In
// `kTotal` below, 0x60 at index 4 is 96 * 2^28 = 24 GiB and 3 at index 5 is 96 GiB, together 120
// GiB.
const std::string kUsed = "00 20 59 66 1D 00 00 00 00 00";   // 8,000,000,000 bytes
const std::string kTotal = "00 00 00 00 60 03 00 00 00 00";  // 120 GiB

struct ReplyCase {
  std::string name;
  Message message;
  std::optional<SdCardRemainSend> expected;
};

std::ostream& operator<<(std::ostream& out, const ReplyCase& c) { return out << c.name; }

class SdCardReply : public testing::TestWithParam<ReplyCase> {};

TEST_P(SdCardReply, IsReadFromTheColumnOfItsLength) {
  EXPECT_EQ(parseSdCardRemainSend(GetParam().message), GetParam().expected);
}

// The short form has 31 bytes and one byte for the hours. The long form has 32 and splits the
// hours into hundreds and rest: `01 2C` is 1 * 100 + 44 = 144. Lengths of 30 and 33 are refused,
// as neither layout fits. A status of 2 is no reason for refusal: the reply is returned and the
// caller has to look at the status.
INSTANTIATE_TEST_SUITE_P(
    Replies, SdCardReply,
    testing::Values(
        ReplyCase{"ShortForm", hex("F0 52 00 00 67 00 01 02 1E 05 " + kUsed + " " + kTotal + " F7"),
                  SdCardRemainSend(1, 2, 30, 5, capacity(kUsed), capacity(kTotal))},
        ReplyCase{"LongFormHoursByHundreds",
                  hex("F0 52 00 00 67 00 01 01 2C 00 07 " + kUsed + " " + kTotal + " F7"),
                  SdCardRemainSend(1, 144, 0, 7, capacity(kUsed), capacity(kTotal))},
        ReplyCase{"InvalidCard", hex("F0 52 00 00 67 00 02 00 00 00 " + kUsed + " " + kTotal + " F7"),
                  SdCardRemainSend(2, 0, 0, 0, capacity(kUsed), capacity(kTotal))},
        ReplyCase{"ThirtyBytes", hex("F0 52 00 00 67 00 01 02 1E 05 " + kUsed + " 00 00 00 00 60 03 00 00 00 F7"),
                  std::nullopt},
        ReplyCase{"ThirtyThreeBytes",
                  hex("F0 52 00 00 67 00 01 00 01 2C 00 07 " + kUsed + " " + kTotal + " F7"),
                  std::nullopt},
        ReplyCase{"OtherSubCode", hex("F0 52 00 00 67 01 01 02 1E 05 " + kUsed + " " + kTotal + " F7"),
                  std::nullopt},
        ReplyCase{"OtherFunctionCode",
                  hex("F0 52 00 00 66 00 01 02 1E 05 " + kUsed + " " + kTotal + " F7"), std::nullopt},
        ReplyCase{"OtherManufacturer",
                  hex("F0 53 00 00 67 00 01 02 1E 05 " + kUsed + " " + kTotal + " F7"), std::nullopt},
        ReplyCase{"NoEndByte", hex("F0 52 00 00 67 00 01 02 1E 05 " + kUsed + " " + kTotal + " 00"),
                  std::nullopt},
        ReplyCase{"TheRequestItself", hex("F0 52 00 00 67 01 F7"), std::nullopt}),
    models_test::RowName());

// Request and reply share function code 67 and differ in the byte after it: 01 asks, 00 answers.
TEST(SdCardRequest, IsTheRecorderEditorMessageWithSubCode1) {
  EXPECT_EQ(buildSdCardRemainReq(), hex("F0 52 00 00 67 01 F7"));
}

// The 24 values are all different, so exchanged capacities or a reversed byte order would be
// noticed.
TEST(SdCardReplyFields, KeepEveryCapacityByteInOrder) {
  const auto reply = parseSdCardRemainSend(
      hex("F0 52 00 00 67 00 03 04 05 06 01 02 03 04 05 06 07 08 09 0A 11 12 13 14 15 16 17 18 19 1A F7"));
  ASSERT_NE(reply, std::nullopt);
  EXPECT_EQ(reply->status(), 3);
  EXPECT_EQ(reply->hours(), 4);
  EXPECT_EQ(reply->minutes(), 5);
  EXPECT_EQ(reply->seconds(), 6);
  EXPECT_EQ(reply->usageCapacity().bytes(), (std::array<int, 10>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
  EXPECT_EQ(reply->maxCapacity().bytes(),
            (std::array<int, 10>{0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17, 0x18, 0x19, 0x1A}));
  EXPECT_EQ(reply->toString(), "SdCardRemainSend");
}

// The byte count is written as text because ten groups of seven bits can exceed a 64-bit integer.
struct CapacityCase {
  std::string name;
  std::string bytes;
  std::string decimal;   // exact byte count
  double gibibytes;      // bytes / 2^30
};

std::ostream& operator<<(std::ostream& out, const CapacityCase& c) { return out << c.name; }

class SdCardCapacityValue : public testing::TestWithParam<CapacityCase> {};

TEST_P(SdCardCapacityValue, IsExactUpToSeventyBits) {
  const CapacityBytes bytes = parseSdCardCapacity(capacity(GetParam().bytes));
  EXPECT_EQ(toDecimalString(bytes), GetParam().decimal);
  // The doubles are compared exactly, without a tolerance.
  EXPECT_EQ(capacityIn(bytes, kGibibyte), GetParam().gibibytes);
}

// The row with 01 in each byte sets the lowest bit of every group, so a wrong shift in any of them
// changes the sum. The largest value is 2^70 - 1; its quotient by 2^30 is rounded to 2^40 as a
// double.
INSTANTIATE_TEST_SUITE_P(
    Capacities, SdCardCapacityValue,
    testing::Values(
        CapacityCase{"Zero", "00 00 00 00 00 00 00 00 00 00", "0", 0.0},
        CapacityCase{"OneByte", "01 00 00 00 00 00 00 00 00 00", "1", 1.0 / 1073741824.0},
        CapacityCase{"SixteenGiB", "00 00 00 00 40 00 00 00 00 00", "17179869184", 16.0},
        CapacityCase{"OneGiB", "00 00 00 00 04 00 00 00 00 00", "1073741824", 1.0},
        CapacityCase{"EightBillion", "00 20 59 66 1D 00 00 00 00 00", "8000000000", 7.450580596923828},
        CapacityCase{"HundredGiB", "00 00 00 00 10 03 00 00 00 00", "107374182400", 100.0},
        CapacityCase{"LowestGroupOfEachByte", "01 01 01 01 01 01 01 01 01 01",
                     "9295997013522923649", 8657571872.251968},
        CapacityCase{"SeventyBits", "7F 7F 7F 7F 7F 7F 7F 7F 7F 7F", "1180591620717411303423",
                     1099511627776.0}),
    models_test::RowName());

TEST(SdCardCapacityValue, QuotientsForTheGigabyteDisplay) {
  // 120 GiB: at or above 100 GiB the display shows the whole quotient.
  const CapacityBytes bytes = parseSdCardCapacity(capacity(kTotal));
  // Dividing two capacities drops the fraction, whereas `capacityIn` further down keeps it.
  EXPECT_EQ(toDecimalString(bytes / kGibibyte), "120");
  EXPECT_EQ(toDecimalString(bytes / kMebibyte), "122880");
  EXPECT_EQ(toDecimalString(kMebibyte), "1048576");
  EXPECT_EQ(toDecimalString(kGibibyte), "1073741824");
  // The multiplication runs first, so halving 3 MiB gives exactly 1572864 bytes, or 1.5 MiB.
  EXPECT_EQ(capacityIn(CapacityBytes{3} * kMebibyte / 2, kMebibyte), 1.5);
  EXPECT_EQ(capacityIn(CapacityBytes{1000}, CapacityBytes{3}), 1000.0 / 3.0);
}

TEST(SdCardCapacityEquality, ComparesTheRawBytes) {
  EXPECT_EQ(capacity(kUsed), capacity(kUsed));
  EXPECT_NE(capacity(kUsed), capacity(kTotal));
}

}  // namespace
}  // namespace midi
