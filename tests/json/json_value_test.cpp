/*
 * Checks json::parse and json::write from outside, through ParseResult, whose value is empty on a
 * refusal while error holds the reason. A table of bad texts runs through one parameterized test,
 * which wants each refused with its own reason and a position. The remaining tests cover a round
 * trip through write and parse, the decoding of escapes, and the size and nesting bounds passed in
 * Limits.
 */
#include "json/json_value.h"

#include <gtest/gtest.h>

#include <string>

namespace json {
namespace {

struct Refused {
  const char* name;
  // A std::string and not a C string, because a row may hold a NUL byte that must reach the parser
  // as part of the text.
  std::string text;
  const char* error;  // the start of the message after its position
};

class JsonRefuses : public ::testing::TestWithParam<Refused> {};

TEST_P(JsonRefuses, WithItsReasonAndPosition) {
  const ParseResult result = parse(GetParam().text);
  EXPECT_FALSE(result.value);
  // Searches the whole message, so a row needs to give only a telling fragment such as "appears
  // twice".
  EXPECT_NE(result.error.find(GetParam().error), std::string::npos) << result.error;
  // rfind with position 0 can match only at the very start, so this asks that the message begins
  // with "line ".
  EXPECT_EQ(result.error.rfind("line ", 0), 0u) << result.error;
}

// The number rows sit one past each end of the 64-bit range. In the UTF-8 rows, C3 wants a
// continuation byte and 28 is none, C0 AF is a two-byte spelling of "/", and ED A0 80 encodes the
// surrogate U+D800. NulByte passes its length, 4, since the literal would otherwise end at the
// NUL. The lambda makes test names from the row names, which must therefore be unique and free of
// spaces.
INSTANTIATE_TEST_SUITE_P(
    Cases, JsonRefuses,
    ::testing::Values(
        Refused{"Empty", "", "unexpected end"}, Refused{"OnlySpace", "  \n ", "unexpected end"},
        Refused{"Truncated", R"({"a": [1, 2)", "',' or ']' expected"},
        Refused{"TrailingComma", R"({"a": 1,})", "a member name in quotes expected"},
        Refused{"TwoDocuments", "{} {}", "unexpected text after the document"},
        Refused{"SingleQuotes", "{'a': 1}", "a member name in quotes expected"},
        Refused{"DuplicateMember", R"({"a": 1, "a": 2})", "appears twice"},
        Refused{"Fraction", "[1.5]", "only whole numbers"}, Refused{"Exponent", "[1e3]", "only whole numbers"},
        Refused{"LeadingZero", "[01]", "must not start with 0"},
        Refused{"TooLarge", "[9223372036854775808]", "too large"},
        Refused{"TooSmall", "[-9223372036854775809]", "too large"},
        Refused{"BareMinus", "[-]", "a digit expected"},
        Refused{"UnclosedText", R"(["abc)", "no closing quote"},
        Refused{"ControlCharacterInText", "[\"a\tb\"]", "control character"},
        Refused{"BadEscape", R"(["\x"])", "unknown escape"},
        Refused{"ShortUnicodeEscape", R"(["\u12"])", "four hex digits"},
        Refused{"LoneHighSurrogate", R"(["\ud83e"])", "lone high surrogate"},
        Refused{"LoneLowSurrogate", R"(["\udd41"])", "lone low surrogate"},
        Refused{"InvalidUtf8", "[\"\xC3\x28\"]", "not valid UTF-8"},
        Refused{"OverlongUtf8", "[\"\xC0\xAF\"]", "not valid UTF-8"},
        Refused{"EncodedSurrogate", "[\"\xED\xA0\x80\"]", "not valid UTF-8"},
        Refused{"NulByte", std::string("[1]\0", 4), "unexpected text"},
        Refused{"UnknownWord", "[nul]", "unexpected character"},
        Refused{"DeepNesting", std::string(100000, '[') + std::string(100000, ']'), "nested too deeply"}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(Json, ReadsWhatItWrites) {
  const Value doc(Value::Object{
      {"text", "quote \" backslash \\ tab \t line\n bell \x07 Café 🥁"},
      {"numbers", Value::Array{0, -1, static_cast<std::int64_t>(9223372036854775807LL)}},
      {"nested", Value::Array{Value::Object{{"none", nullptr}, {"yes", true}, {"no", false}}, Value::Array{}}},
      {"empty", Value::Object{}},
  });
  const std::string text = write(doc);
  const ParseResult back = parse(text);
  ASSERT_TRUE(back.value) << back.error;
  // Comparing the two texts covers every member and their order, but an error made alike in both
  // directions would cancel out, so one member is also compared with its original below.
  EXPECT_EQ(write(*back.value), text);
  const Value* member = back.value->find("text");
  ASSERT_TRUE(member && member->asString());
  EXPECT_EQ(*member->asString(), "quote \" backslash \\ tab \t line\n bell \x07 Café 🥁");
  // The largest 64-bit integer must keep every digit; a detour through double would give
  // 9223372036854775808.
  EXPECT_NE(text.find("\"numbers\": [0, -1, 9223372036854775807]"), std::string::npos) << text;
}

// The raw string leaves the backslashes for the parser. The pair D83E DD41 becomes 0x10000 + 0x3E
// * 0x400 + 0x141 = 0x1F941, the drum.
TEST(Json, DecodesEscapesIncludingSurrogatePairs) {
  const ParseResult r = parse(R"(["\u0041\u00e9\ud83e\udd41\/"])");
  ASSERT_TRUE(r.value) << r.error;
  const auto* items = r.value->asArray();
  ASSERT_TRUE(items && items->size() == 1 && (*items)[0].asString());
  EXPECT_EQ(*(*items)[0].asString(), "Aé🥁/");
}

TEST(Json, RefusesATextLargerThanTheLimitUnread) {
  // These 102 bytes are a valid empty array padded with spaces, so size is the one ground for
  // refusal. The message carries no "line " position, unlike those of the table.
  const ParseResult r = parse("[" + std::string(100, ' ') + "]", Limits{64, 16});
  EXPECT_FALSE(r.value);
  EXPECT_EQ(r.error, "the file is larger than 64 bytes");
}

// With a limit of 2, three arrays inside one another pass and four do not: the outermost one does
// not count towards the limit.
TEST(Json, AcceptsNestingUpToTheLimit) {
  EXPECT_TRUE(parse("[[[]]]", Limits{1024, 2}).value);
  EXPECT_FALSE(parse("[[[[]]]]", Limits{1024, 2}).value);
}

}  // namespace
}  // namespace json
