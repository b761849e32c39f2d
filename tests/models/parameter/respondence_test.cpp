/*
 * Feeds raw MIDI messages to parseRespondence and compares the result with the parameter type that
 * the message acknowledges. An accepted message has exactly seven values, F0 52 00 00 00, a known
 * type code and F7. The rejected rows each break part of that form, and the parser must answer
 * them with nullopt.
 */
#include "models/parameter/respondence.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "models/bytes.h"

namespace parameter {
namespace {

using models_test::hex;

struct RespondenceCase {
  std::string name;
  midi::Message message;
  // nullopt marks a message that must not be taken as an acknowledgement.
  std::optional<ParameterType> acknowledged;
};

std::ostream& operator<<(std::ostream& out, const RespondenceCase& c) { return out << c.name; }

class Acknowledgement : public testing::TestWithParam<RespondenceCase> {};

TEST_P(Acknowledgement, NamesTheAcknowledgedParameterType) {
  const auto parsed = parseRespondence(GetParam().message);
  if (!GetParam().acknowledged) {
    EXPECT_EQ(parsed, std::nullopt);
  } else {
    EXPECT_EQ(parsed, Respondence(*GetParam().acknowledged));
  }
}

// A refusal by the device is still a valid message here: code 0x40 parses to errorRes, whereas the
// unassigned 0x1F does not parse. The last two rows hold values that do not fit a byte; cut to
// eight bits, 0x101 would pass as batteryType and 0x100 as the required zero.
INSTANTIATE_TEST_SUITE_P(
    Messages, Acknowledgement,
    testing::Values(
        RespondenceCase{"BatteryType", hex("F0 52 00 00 00 01 F7"), ParameterType::batteryType},
        RespondenceCase{"DateTime", hex("F0 52 00 00 00 00 F7"), ParameterType::dateTime},
        RespondenceCase{"AppVersion", hex("F0 52 00 00 00 11 F7"), ParameterType::appVersion},
        RespondenceCase{"Rejected", hex("F0 52 00 00 00 40 F7"), ParameterType::errorRes},
        RespondenceCase{"UnknownType", hex("F0 52 00 00 00 1F F7"), std::nullopt},
        RespondenceCase{"EightBytes", hex("F0 52 00 00 00 01 00 F7"), std::nullopt},
        RespondenceCase{"SixBytes", hex("F0 52 00 00 00 F7"), std::nullopt},
        RespondenceCase{"ParameterChangeOfSameType", hex("F0 52 00 00 31 01 F7"), std::nullopt},
        RespondenceCase{"OtherManufacturer", hex("F0 41 00 00 00 01 F7"), std::nullopt},
        RespondenceCase{"NonZeroByte3", hex("F0 52 00 01 00 01 F7"), std::nullopt},
        RespondenceCase{"NoEndByte", hex("F0 52 00 00 00 01 00"), std::nullopt},
        RespondenceCase{"TypeAboveByteRange", {0xF0, 0x52, 0, 0, 0, 0x101, 0xF7}, std::nullopt},
        RespondenceCase{"FunctionCodeAboveByteRange", {0xF0, 0x52, 0, 0, 0x100, 0x01, 0xF7},
                        std::nullopt}),
    models_test::RowName());

TEST(Respondence, IsAValueWithItsClassNameAsText) {
  EXPECT_EQ(Respondence(ParameterType::keepAlive), Respondence(ParameterType::keepAlive));
  EXPECT_NE(Respondence(ParameterType::keepAlive), Respondence(ParameterType::errorRes));
  // The text leaves out the type, so two unequal values print alike.
  EXPECT_EQ(Respondence(ParameterType::keepAlive).toString(), "Respondence");
}

}  // namespace
}  // namespace parameter
