/*
 * Checks how a file name block decodes its packed data to UTF-8 text, and how it is built again
 * for sending. The packed bytes are the stored form: the text is derived from them, while `build`
 * and equality work on the stored values. Broken UTF-16 must still give valid UTF-8, which the
 * name tests verify with `isValidUtf8`. That function has its own table at the end, so look there
 * first if both groups fail.
 */
#include "models/midi/file_name.h"
#include "models/midi/utf8.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "models/bytes.h"

namespace midi {
namespace {

using models_test::hex;
using midi::isValidUtf8;

// `packed` is the 7-bit form with a header before each group of up to seven bytes, and `text` is
// the expected name.
struct NameCase {
  std::string name;
  Bytes packed;
  std::string text;  // UTF-8
};

std::ostream& operator<<(std::ostream& out, const NameCase& c) { return out << c.name; }

class FileNameText : public testing::TestWithParam<NameCase> {};

TEST_P(FileNameText, IsDecodedFromPackedUtf16) {
  const FileName file(0, 0, static_cast<int>(GetParam().packed.size()), 0, GetParam().packed);
  EXPECT_EQ(file.name(), GetParam().text);
  EXPECT_TRUE(isValidUtf8(file.name()));
}

// Unpacking sets bit 7 from the group header, then pairs the bytes low byte first. In `10 41 00 69
// 00` header bit 4 belongs to the third data byte, so 69 becomes E9 and the units are U+0041 and
// U+00E9. In the row with two groups, the letter D has its low byte in the first group and its
// high byte in the second. After two high surrogates, only the first is replaced; the second still
// pairs with the low one.
INSTANTIATE_TEST_SUITE_P(
    Names, FileNameText,
    testing::Values(
        NameCase{"Empty", {}, ""},
        NameCase{"HeaderOnly", hex("00"), ""},
        NameCase{"LatinWithAccent", hex("10 41 00 69 00"), "A\xC3\xA9"},
        NameCase{"SpansTwoGroups", hex("00 41 00 42 00 43 00 44 00 00"), "ABCD"},
        NameCase{"ThreeByteCharacter", hex("40 2C 20"), "\xE2\x82\xAC"},  // U+20AC
        NameCase{"SurrogatePair", hex("28 3D 58 00 5E"), "\xF0\x9F\x98\x80"},  // U+1F600
        NameCase{"LoneHighSurrogateBeforeLetter", hex("20 3D 58 41 00"), "\xEF\xBF\xBD" "A"},
        NameCase{"LoneHighSurrogateAtEnd", hex("20 3D 58"), "\xEF\xBF\xBD"},
        NameCase{"LoneLowSurrogate", hex("20 00 5E"), "\xEF\xBF\xBD"},
        NameCase{"HighHighLow", hex("2A 3D 58 3D 58 00 5E"), "\xEF\xBF\xBD\xF0\x9F\x98\x80"},
        // A final byte without its partner stands for a broken character.
        NameCase{"OddByteCount", hex("00 41 00 42"), "A\xEF\xBF\xBD"},
        NameCase{"ValuesOutsideByteRange", {0x100, 0x141, 0x100}, "A"}),
    models_test::RowName());

TEST(FileNameText, IsValidUtf8ForAnyPackedBytes) {
  // The fixed seed makes a failing round repeatable. Lengths from 0 to 40 cover empty data,
  // partial groups and up to five full groups of eight.
  std::mt19937 random(1234);
  std::uniform_int_distribution<int> length(0, 40);
  std::uniform_int_distribution<int> byte(0, 255);
  for (int round = 0; round < 2000; ++round) {
    Bytes packed(static_cast<std::size_t>(length(random)));
    for (int& b : packed) b = byte(random);
    const FileName file(0, 0, 0, 0, packed);
    ASSERT_TRUE(isValidUtf8(file.name())) << "round " << round;
  }
}

TEST(FileNameBlock, IsSentBackExactlyAsReceived) {
  const FileName file(0x00, 0x03, 0x05, 0x00, hex("10 41 00 69 00"));
  EXPECT_EQ(file.build(), hex("00 03 05 00 10 41 00 69 00"));
  // The length bytes are kept as stored, not recomputed from the data.
  EXPECT_EQ(FileName(0x01, 0x02, 0x09, 0x01, hex("10 41")).build(), hex("01 02 09 01 10 41"));
}

TEST(FileNameBlock, EmptyStandsForNoFile) {
  // The empty block consists of the four leading bytes alone, with 7F in both index fields and a
  // length of zero.
  const FileName none = FileName::empty();
  EXPECT_EQ(none.build(), hex("7F 7F 00 00"));
  EXPECT_EQ(none.indexHigh(), 0x7F);
  EXPECT_EQ(none.indexLow(), 0x7F);
  EXPECT_TRUE(none.name().empty());
  EXPECT_TRUE(none.data().empty());
  EXPECT_EQ(none, FileName(0x7F, 0x7F, 0, 0, {}));
  EXPECT_EQ(none.toString(), "FileName");
}

// Each unequal block differs from `file` in one argument, so a field left out of the comparison
// makes exactly one line fail.
TEST(FileNameEquality, ComparesEveryField) {
  const FileName file(0x00, 0x03, 0x05, 0x00, hex("10 41 00 69 00"));
  EXPECT_EQ(file, FileName(0x00, 0x03, 0x05, 0x00, hex("10 41 00 69 00")));
  EXPECT_NE(file, FileName(0x00, 0x04, 0x05, 0x00, hex("10 41 00 69 00")));
  EXPECT_NE(file, FileName(0x01, 0x03, 0x05, 0x00, hex("10 41 00 69 00")));
  EXPECT_NE(file, FileName(0x00, 0x03, 0x06, 0x00, hex("10 41 00 69 00")));
  EXPECT_NE(file, FileName(0x00, 0x03, 0x05, 0x01, hex("10 41 00 69 00")));
  // Same text, other packed bytes (the unused header bit 7 differs).
  EXPECT_NE(file, FileName(0x00, 0x03, 0x05, 0x00, hex("90 41 00 69 00")));
}

}  // namespace
}  // namespace midi

namespace midi {
namespace {

struct Utf8Case {
  const char* name;
  std::string text;
  bool valid;
};

class Utf8Validity : public ::testing::TestWithParam<Utf8Case> {};

TEST_P(Utf8Validity, AcceptsOnlyWellFormedText) { EXPECT_EQ(isValidUtf8(GetParam().text), GetParam().valid); }

// The refused rows each break another rule: C0 AF spends two bytes on a one-byte character, ED A0
// 80 encodes the surrogate U+D800, and F4 90 80 80 is U+110000, one past the last code point.
// U+FFFD itself must be valid, since decoded names contain it.
INSTANTIATE_TEST_SUITE_P(
    Texts, Utf8Validity,
    ::testing::Values(Utf8Case{"Ascii", "Kick 01.wav", true}, Utf8Case{"TwoByte", "Caf\xC3\xA9", true},
                      Utf8Case{"FourByte", "\xF0\x9F\xA5\x81", true}, Utf8Case{"ReplacementItself", "\xEF\xBF\xBD", true},
                      Utf8Case{"StrayContinuation", "\x80", false}, Utf8Case{"Truncated", "\xE2\x82", false},
                      Utf8Case{"Overlong", "\xC0\xAF", false}, Utf8Case{"Surrogate", "\xED\xA0\x80", false},
                      Utf8Case{"BeyondUnicode", "\xF4\x90\x80\x80", false}),
    [](const ::testing::TestParamInfo<Utf8Case>& row) { return row.param.name; });

}  // namespace
}  // namespace midi
