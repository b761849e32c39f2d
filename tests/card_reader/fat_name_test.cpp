/*
 * Turns the names of sound files into names that a FAT card can hold, and checks each result
 * twice: against the expected text and with isFatSafe, so that the maker and the checker of names
 * keep to the same rules. The remaining tests give the checker names it must refuse, and compare
 * names by the card's rule, which ignores case.
 */
#include "card_reader/fat_name.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace card_reader {
namespace {

struct NameCase {
  const char* name;
  std::string source;
  std::string card;
};

class MakesAFatSafeName : public ::testing::TestWithParam<NameCase> {};

TEST_P(MakesAFatSafeName, KeepingTheUsersNameWhereItCan) {
  const std::string made = fatSafeName(GetParam().source);
  EXPECT_EQ(made, GetParam().card);
  EXPECT_TRUE(isFatSafe(made)) << made;
}

// Each forbidden character, control character or invalid byte turns into one underscore. For " .
// .hidden tune. .opus" the extension goes first, then the dots and spaces at both ends, which
// leaves "hidden tune"; if nothing is left the name is Sound. The limit of 255 units includes the
// extension: 251 + 4.
INSTANTIATE_TEST_SUITE_P(
    Names, MakesAFatSafeName,
    ::testing::Values(
        NameCase{"Plain", "Kick.flac", "Kick.wav"},
        NameCase{"KeepsSpacesAndCase", "My Snare (old).aiff", "My Snare (old).wav"},
        NameCase{"KeepsAccentsAndEmoji", "Café 🥁.mp3", "Café 🥁.wav"},
        NameCase{"OnlyTheLastExtensionGoes", "take.2.final.wav", "take.2.final.wav"},
        NameCase{"NoExtension", "Clap", "Clap.wav"},
        NameCase{"ForbiddenCharacters", "a:b*c?d\"e<f>g|h\\i.ogg", "a_b_c_d_e_f_g_h_i.wav"},
        NameCase{"ControlCharacters", std::string("tab\there\x01.wav"), "tab_here_.wav"},
        NameCase{"PathGivesItsLastPart", "/home/user/../x/Bass.wav", "Bass.wav"},
        NameCase{"DotsAndSpacesAtTheEnds", " . .hidden tune. .opus", "hidden tune.wav"},
        NameCase{"NothingLeft", "....", "Sound.wav"},
        NameCase{"DotDot", "..", "Sound.wav"},
        NameCase{"Empty", "", "Sound.wav"},
        NameCase{"DeviceName", "con.wav", "con_.wav"},
        NameCase{"DeviceNameWithNumber", "COM1.flac", "COM1_.wav"},
        NameCase{"NotADeviceName", "console.wav", "console.wav"},
        NameCase{"NotUtf8", std::string("bad\xff\xfe.wav"), "bad__.wav"},
        NameCase{"CutAt255Units", std::string(300, 'x') + ".wav", std::string(251, 'x') + ".wav"},
        // An emoji is two UTF-16 units: 125 of them (250) fit beside ".wav", not 126.
        NameCase{"CutBetweenCharacters", [] { std::string s; for (int i = 0; i < 130; ++i) s += "🥁"; return s + ".wav"; }(),
                 [] { std::string s; for (int i = 0; i < 125; ++i) s += "🥁"; return s + ".wav"; }()}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(FatName, UnsafeNamesAreSeen) {
  // A device name is refused even with an extension (nul.wav), and 256 characters are one over the
  // limit.
  const std::vector<std::string> unsafe{"",        ".",        "..",      "a/b.wav",
                                        "a\\b.wav", ".hidden.wav", "end.",    "nul.wav",
                                        "x\x01.wav", "\xff.wav",    std::string(256, 'a')};
  for (const std::string& name : unsafe) {
    EXPECT_FALSE(isFatSafe(name)) << name;
  }
  // A name needs no extension to be safe, so folder names pass too.
  EXPECT_TRUE(isFatSafe("SOUND_PAD"));
  EXPECT_TRUE(isFatSafe("Kick.wav"));
}

TEST(FatName, NamesCompareWithoutRegardToCase) {
  EXPECT_TRUE(sameFatName("KICK.WAV", "kick.wav"));
  EXPECT_TRUE(sameFatName("Sound_Pad", "SOUND_PAD"));
  EXPECT_FALSE(sameFatName("kick.wav", "kick2.wav"));
  // Only case is ignored: a space at the end still makes another name.
  EXPECT_FALSE(sameFatName("Kick.wav", "Kick.wav "));
}

}  // namespace
}  // namespace card_reader
