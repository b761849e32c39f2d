/*
 * Checks the path of an identity reply from raw message to device type and displayed version.
 * `SysEx::parseIdentityReply` reads the fields by position, while `AppSysEx::checkIdentityReply`
 * also refuses replies from devices that are not supported. `formatVersionStr` is a separate step
 * afterwards, so an accepted reply still carries the raw version text. The table of device types
 * supplies the model codes and sizes.
 */
#include "models/midi/identity.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "models/bytes.h"

namespace midi {
namespace {

using models_test::hex;

// `message` holds `int` values, so a row can carry a number that does not fit in a byte.
struct IdentityCase {
  std::string name;
  Message message;
  std::optional<DeviceType> accepted;  // none: the reply is refused
};

std::ostream& operator<<(std::ostream& out, const IdentityCase& c) { return out << c.name; }

class IdentityAcceptance : public testing::TestWithParam<IdentityCase> {};

TEST_P(IdentityAcceptance, AcceptsOnlySupportedModelsOfThisFamily) {
  const auto reply = AppSysEx::checkIdentityReply(GetParam().message);
  // Refused rows end here; the code below reads the reply and needs one to exist.
  if (!GetParam().accepted) {
    EXPECT_EQ(reply, std::nullopt);
    return;
  }
  ASSERT_NE(reply, std::nullopt);
  EXPECT_EQ(reply->deviceType(), GetParam().accepted);
}

// A reply has 15 bytes: the device id at offset 2, the manufacturer at 5, the family at 6 and 7,
// the model at 8 and 9, four version characters from 10, and F7 last. Most refused rows change one
// of these places in the Mirel reply. The model value 0x10B is refused although its low byte is
// 0B, so values are compared whole and not masked.
INSTANTIATE_TEST_SUITE_P(
    Replies, IdentityAcceptance,
    testing::Values(
        IdentityCase{"Mirel", hex("F0 7E 00 06 02 52 72 00 0B 00 30 31 31 30 F7"), DeviceType::mirel},
        IdentityCase{"MirelMax", hex("F0 7E 00 06 02 52 72 00 0D 00 30 31 31 30 F7"),
                     DeviceType::mirelMax},
        IdentityCase{"UnknownModel", hex("F0 7E 00 06 02 52 72 00 0C 00 30 31 31 30 F7"), {}},
        IdentityCase{"BroadcastDeviceId", hex("F0 7E 7F 06 02 52 72 00 0B 00 30 31 31 30 F7"), {}},
        IdentityCase{"ModelHighByte", hex("F0 7E 00 06 02 52 72 00 0B 01 30 31 31 30 F7"), {}},
        IdentityCase{"OtherManufacturer", hex("F0 7E 00 06 02 53 72 00 0B 00 30 31 31 30 F7"), {}},
        IdentityCase{"OtherFamilyLow", hex("F0 7E 00 06 02 52 73 00 0B 00 30 31 31 30 F7"), {}},
        IdentityCase{"OtherFamilyHigh", hex("F0 7E 00 06 02 52 72 01 0B 00 30 31 31 30 F7"), {}},
        IdentityCase{"RealTimeUniversal", hex("F0 7F 00 06 02 52 72 00 0B 00 30 31 31 30 F7"), {}},
        IdentityCase{"OtherSubId1", hex("F0 7E 00 07 02 52 72 00 0B 00 30 31 31 30 F7"), {}},
        IdentityCase{"IdentityRequestEcho", hex("F0 7E 00 06 01 F7"), {}},
        IdentityCase{"SixteenBytes", hex("F0 7E 00 06 02 52 72 00 0B 00 30 31 31 30 30 F7"), {}},
        IdentityCase{"FourteenBytes", hex("F0 7E 00 06 02 52 72 00 0B 00 30 31 31 F7"), {}},
        IdentityCase{"NoEndByte", hex("F0 7E 00 06 02 52 72 00 0B 00 30 31 31 30 30"), {}},
        IdentityCase{"ModelCodeAboveByteRange",
                     {0xF0, 0x7E, 0, 6, 2, 0x52, 0x72, 0, 0x10B, 0, 0x30, 0x31, 0x31, 0x30, 0xF7},
                     {}}),
    models_test::RowName());

// Manufacturer, family and model are all foreign here, and the reply is still parsed. Distinct
// values at each offset reveal swapped fields. Only `deviceType` reports the unknown model, by
// having no value.
TEST(IdentityReplyParsing, ReadsEveryFieldFromItsOffsetWithoutChecking) {
  const auto reply = SysEx::parseIdentityReply(hex("F0 7E 01 06 02 53 74 05 0C 06 41 42 43 44 F7"));
  ASSERT_NE(reply, std::nullopt);
  EXPECT_EQ(*reply, IdentityReply(0x01, 0x53, 0x74, 0x05, 0x0C, 0x06, "ABCD"));
  EXPECT_EQ(reply->deviceType(), std::nullopt);
  EXPECT_EQ(reply->toString(), "IdentityReply");
}

// Each value outside ASCII, negative ones included, turns into one U+FFFD. The version keeps its
// four characters but takes 1 + 3 + 3 + 1 = 8 bytes.
TEST(IdentityReplyParsing, ReplacesNonAsciiVersionCharacters) {
  const auto reply = SysEx::parseIdentityReply(
      {0xF0, 0x7E, 0, 6, 2, 0x52, 0x72, 0, 0x0B, 0, 0x31, 0x80, -5, 0x32, 0xF7});
  ASSERT_NE(reply, std::nullopt);
  EXPECT_EQ(reply->version(), "1\xEF\xBF\xBD\xEF\xBF\xBD" "2");
}

TEST(IdentityReplyEquality, ComparesEveryField) {
  const IdentityReply reply(0, 0x52, 0x72, 0, 0x0B, 0, "0110");
  EXPECT_EQ(reply, IdentityReply(0, 0x52, 0x72, 0, 0x0B, 0, "0110"));
  // `withVersion` returns a changed copy; `reply` is const and keeps its own text.
  EXPECT_NE(reply, reply.withVersion("1.10"));
  EXPECT_NE(reply, IdentityReply(0, 0x52, 0x72, 0, 0x0D, 0, "0110"));
  EXPECT_NE(reply, IdentityReply(0, 0x52, 0x72, 0, 0x0B, 1, "0110"));
}

struct VersionCase {
  std::string name;
  std::string raw;
  std::string formatted;
};

std::ostream& operator<<(std::ostream& out, const VersionCase& c) { return out << c.name; }

class VersionFormatting : public testing::TestWithParam<VersionCase> {};

TEST_P(VersionFormatting, InsertsThePointAfterTheMajorPart) {
  const IdentityReply reply(0, 0x52, 0x72, 0, 0x0B, 0, GetParam().raw);
  // Compares the complete replies, so formatting must leave the fields other than the version as
  // they were.
  EXPECT_EQ(formatVersionStr(reply), reply.withVersion(GetParam().formatted));
}

// The point goes after the second character, and a single leading zero is dropped: "0110" becomes
// "01.10" and then "1.10", while "0012" gives "0.12". Text that already has a point stays as it
// is, including the zero in "0.99". Short input is not refused, so an empty version becomes a lone
// point.
INSTANTIATE_TEST_SUITE_P(
    Versions, VersionFormatting,
    testing::Values(VersionCase{"LeadingZeroDropped", "0110", "1.10"},
                    VersionCase{"TwoDigitMajor", "1234", "12.34"},
                    VersionCase{"ZeroMinorDigitKept", "0205", "2.05"},
                    VersionCase{"OnlyOneZeroDropped", "0012", "0.12"},
                    VersionCase{"AlreadyDotted", "1.10", "1.10"},
                    VersionCase{"AlreadyDottedWithZero", "0.99", "0.99"},
                    VersionCase{"Empty", "", "."},
                    VersionCase{"SingleCharacter", "7", "7."},
                    // Split by characters: a replaced character is never cut in half.
                    VersionCase{"ReplacedCharacters", "\xEF\xBF\xBD\xEF\xBF\xBD" "12",
                                "\xEF\xBF\xBD\xEF\xBF\xBD.12"}),
    models_test::RowName());

TEST(IdentityReplyFromDevice, IsAcceptedAndFormattedLikeTheInitializationDoes) {
  const auto reply = AppSysEx::checkIdentityReply(hex("F0 7E 00 06 02 52 72 00 0B 00 30 31 31 30 F7"));
  ASSERT_NE(reply, std::nullopt);
  // The accepted reply still has the four characters as sent; only the formatted copy below has
  // the point.
  EXPECT_EQ(reply->version(), "0110");
  EXPECT_EQ(formatVersionStr(*reply).version(), "1.10");
}

TEST(DeviceTypeTable, CarriesCodesAndModelSizes) {
  // The size is asserted first because the next lines index into the list.
  ASSERT_EQ(DeviceType::values().size(), 2u);
  EXPECT_EQ(DeviceType::values()[0], DeviceType::mirel);
  EXPECT_EQ(DeviceType::values()[1], DeviceType::mirelMax);
  EXPECT_LT(DeviceType::mirel, DeviceType::mirelMax);
  EXPECT_EQ(DeviceType::mirelMax.index(), 1);

  EXPECT_EQ(DeviceType::mirel.code(), 0x0B);
  EXPECT_EQ(DeviceType::mirel.midiCcNumberCount(), 66);
  EXPECT_EQ(DeviceType::mirel.channelCount(), 6);
  EXPECT_EQ(DeviceType::mirelMax.code(), 0x0D);
  EXPECT_EQ(DeviceType::mirelMax.midiCcNumberCount(), 94);
  EXPECT_EQ(DeviceType::mirelMax.channelCount(), 8);

  EXPECT_EQ(DeviceType::from(0x0B), DeviceType::mirel);
  EXPECT_EQ(DeviceType::from(0x0D), DeviceType::mirelMax);
  // The lookup needs an exact code. 0x0C lies between the two models but belongs to neither, and
  // 0x10B is not reduced to 0x0B.
  EXPECT_EQ(DeviceType::from(0x0C), std::nullopt);
  EXPECT_EQ(DeviceType::from(0x10B), std::nullopt);
  EXPECT_TRUE(DeviceType::isValid(0x0D));
  EXPECT_FALSE(DeviceType::isValid(0));
  EXPECT_EQ(DeviceType::mirelMax.toString(), "DeviceType.mirelMax");
}

}  // namespace
}  // namespace midi
