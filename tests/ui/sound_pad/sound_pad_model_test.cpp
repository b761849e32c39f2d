// What the sound pad panel derives, as tables: the selectors' labels and menu order,
// the file menu, the pad button's picture and when a pointer lets a pad go.

#include "ui/sound_pad/sound_pad_model.h"

#include <gtest/gtest.h>

#include <ostream>

#include "support/bytes.h"

namespace ui {
namespace {

// Shared by the level and note tables. GoogleTest prints a parameter through operator<<, so a
// failing row is reported by its name instead of a dump of bytes.
struct LabelCase {
  const char* name;
  friend std::ostream& operator<<(std::ostream& out, const LabelCase& c) { return out << c.name; }
  int value;
  std::string label;
};

class LevelLabel : public ::testing::TestWithParam<LabelCase> {};

TEST_P(LevelLabel, IsTheDecibelsAboveOrBelowZeroWithTheirSign) { EXPECT_EQ(levelLabel(GetParam().value), GetParam().label); }

// From 1 to 59 the label is value - 49, with a plus sign above zero: 1 gives -48 and 59 gives +10.
// Value 0 leaves the formula, since it means silence and not -49 dB. The rows at 60 and -1 probe
// just outside the range.
INSTANTIATE_TEST_SUITE_P(Values, LevelLabel,
                         ::testing::Values(LabelCase{"Silent", 0, "-INF dB"}, LabelCase{"Quietest", 1, "-48 dB"},
                                           LabelCase{"JustBelowZero", 48, "-1 dB"}, LabelCase{"Zero", 49, "0 dB"},
                                           LabelCase{"JustAboveZero", 50, "+1 dB"}, LabelCase{"Loudest", 59, "+10 dB"},
                                           LabelCase{"BeyondTheLoudest", 60, ""}, LabelCase{"Negative", -1, ""}),
                         test_support::RowName());

class MidiNoteLabel : public ::testing::TestWithParam<LabelCase> {};

TEST_P(MidiNoteLabel, IsThePitchTheOctaveAndTheNumber) { EXPECT_EQ(midiNoteLabel(GetParam().value), GetParam().label); }

// The octave is number / 12 - 2 and the pitch is number % 12, so 72 gives octave 4 and pitch C.
// Notes 18 and 22 are written without a space before the bracket, while their neighbours and the
// same pitches an octave higher, 30 and 34, have one. The labels are compared as exact text, so a
// formatter that treats all notes alike fails here.
INSTANTIATE_TEST_SUITE_P(
    Notes, MidiNoteLabel,
    ::testing::Values(LabelCase{"NotMapped", -1, "Not Mapped"}, LabelCase{"Lowest", 0, "C-2 (0)"},
                      LabelCase{"Sharp", 1, "C#-2 (1)"}, LabelCase{"BeforeFSharpMinus1", 17, "F-1 (17)"},
                      LabelCase{"FSharpMinus1HasNoSpace", 18, "F#-1(18)"}, LabelCase{"AfterFSharpMinus1", 19, "G-1 (19)"},
                      LabelCase{"ASharpMinus1HasNoSpace", 22, "A#-1(22)"}, LabelCase{"BMinus1", 23, "B-1 (23)"},
                      LabelCase{"FSharp0KeepsItsSpace", 30, "F#0 (30)"}, LabelCase{"ASharp0KeepsItsSpace", 34, "A#0 (34)"},
                      LabelCase{"MiddleOfTheKeyboard", 72, "C4 (72)"}, LabelCase{"Highest", 127, "G8 (127)"},
                      LabelCase{"BeyondTheHighest", 128, ""}, LabelCase{"BelowNotMapped", -2, ""}),
    test_support::RowName());

std::vector<std::string> labels(const std::vector<AppDropdownMenuItem<int>>& entries) {
  std::vector<std::string> out;
  for (const auto& e : entries) out.push_back(e.label);
  return out;
}

// An entry's position is 59 minus its value, so 0 dB with value 49 is at index 10. Code that looks
// up a level must go by the entry's value and not by its index.
TEST(PadSettingEntries, LevelMenuListsTheLoudestFirstAndSilenceLast) {
  const auto& entries = padSettingEntries(PadSetting::level);
  ASSERT_EQ(entries.size(), 60u);
  EXPECT_EQ(entries.front(), (AppDropdownMenuItem<int>{"+10 dB", 59}));
  EXPECT_EQ(entries[10], (AppDropdownMenuItem<int>{"0 dB", 49}));
  EXPECT_EQ(entries.back(), (AppDropdownMenuItem<int>{"-INF dB", 0}));
}

// Not Mapped takes index 0 and shifts the notes by one: note n is at index n + 1, so 72 is at 73.
// That makes 129 entries for 128 notes.
TEST(PadSettingEntries, MidiNoteMenuStartsWithNotMappedThenEveryNoteUpwards) {
  const auto& entries = padSettingEntries(PadSetting::midiNote);
  ASSERT_EQ(entries.size(), 129u);
  EXPECT_EQ(entries.front(), (AppDropdownMenuItem<int>{"Not Mapped", -1}));
  EXPECT_EQ(entries[1], (AppDropdownMenuItem<int>{"C-2 (0)", 0}));
  EXPECT_EQ(entries[73], (AppDropdownMenuItem<int>{"C4 (72)", 72}));
  EXPECT_EQ(entries.back(), (AppDropdownMenuItem<int>{"G8 (127)", 127}));
}

TEST(PadSettingEntries, PlayModeAndClockSyncNameTheirValues) {
  EXPECT_EQ(labels(padSettingEntries(PadSetting::playMode)), (std::vector<std::string>{"One-shot", "Loop", "Hold"}));
  EXPECT_EQ(padSettingEntries(PadSetting::playMode)[2].value, 2);
  EXPECT_EQ(padSettingEntries(PadSetting::midiClockSync),
            (std::vector<AppDropdownMenuItem<int>>{{"OFF", 0}, {"ON", 1}}));
}

// A one-letter file name as the device sends it: one UTF-16 code unit, low byte first,
// behind the 7-bit packing's header byte.
midi::FileName file(int index, char letter) { return midi::FileName(0, index, 3, 0, {0x00, letter, 0x00}); }

// An empty file list gives an empty menu, without even the None assigned entry. Otherwise that
// entry comes first and the given order is kept: b with index 1 stays ahead of a with index 0,
// which rules out sorting by name or index.
TEST(FileEntries, OfferNoneAssignedFirstThenTheFilesInTheDevicesOrder) {
  EXPECT_TRUE(fileEntries({}).empty()) << "no files: nothing to choose, the menu shows the storage hint";
  const auto a = file(0, 'a');
  const auto b = file(1, 'b');
  // Stops here if the bytes do not unpack to the expected name, because the label comparison below
  // would then fail for the wrong reason.
  ASSERT_EQ(a.name(), "a") << "the helper's packing";
  EXPECT_EQ(fileEntries({b, a}), (std::vector<AppDropdownMenuItem<midi::FileName>>{
                                     {"None assigned", midi::FileName::empty()}, {"b", b}, {"a", a}}));
}

// Pads count from 0 in the code and from 1 in the folder names, so pad 2 points to PAD3.
TEST(FileStorageHint, NamesThePadsFolderCountedFromOne) {
  EXPECT_EQ(fileStorageHint(2),
            "No files are assigned to this pad.\nPlease store audio files in the SOUND_PAD/PAD3 folder on SD cards.");
  EXPECT_NE(fileStorageHint(0).find("SOUND_PAD/PAD1 folder"), std::string::npos);
}

struct ImageCase {
  const char* name;
  friend std::ostream& operator<<(std::ostream& out, const ImageCase& c) { return out << c.name; }
  int pad;
  bool enabled;
  bool playing;
  bool blinkOn;
  std::string image;
};

class PadButtonImage : public ::testing::TestWithParam<ImageCase> {};

TEST_P(PadButtonImage, IsLitWithAFileDarkWithoutAndBlinksWhilePlaying) {
  const auto& c = GetParam();
  EXPECT_EQ(padButtonImage(c.pad, c.enabled, c.playing, c.blinkOn), c.image);
}

// While a pad plays, blinkOn alone picks On or Off, even without a file. When it does not play,
// enabled decides and blinkOn is ignored. The number in the picture's name is the pad plus one.
INSTANTIATE_TEST_SUITE_P(
    States, PadButtonImage,
    ::testing::Values(ImageCase{"AssignedIsLit", 0, true, false, false, "assets/images/soundPadBtn1On.png"},
                      ImageCase{"AssignedIgnoresTheBlink", 0, true, false, true, "assets/images/soundPadBtn1On.png"},
                      ImageCase{"EmptyIsDark", 3, false, false, true, "assets/images/soundPadBtn4Off.png"},
                      ImageCase{"PlayingLitPhase", 1, true, true, true, "assets/images/soundPadBtn2On.png"},
                      ImageCase{"PlayingDarkPhase", 1, true, true, false, "assets/images/soundPadBtn2Off.png"},
                      ImageCase{"PlayingWithoutFileStillBlinks", 2, false, true, true, "assets/images/soundPadBtn3On.png"}),
    test_support::RowName());

// Even ticks are lit and odd ones dark. The large odd tick checks that the rule still holds long
// after the start.
TEST(BlinkOnAt, LightsTheFirstTickAndEveryOtherAfterIt) {
  EXPECT_TRUE(blinkOnAt(0));
  EXPECT_FALSE(blinkOnAt(1));
  EXPECT_TRUE(blinkOnAt(2));
  EXPECT_FALSE(blinkOnAt(1'000'001));
}

struct PointerCase {
  const char* name;
  friend std::ostream& operator<<(std::ostream& out, const PointerCase& c) { return out << c.name; }
  int dx;
  int dy;
  bool inside;
  bool letsGo;
};

class PointerLetsPadGo : public ::testing::TestWithParam<PointerCase> {};

TEST_P(PointerLetsPadGo, WhenItLeavesTheButtonOrStartsADrag) {
  const auto& c = GetParam();
  EXPECT_EQ(pointerLetsPadGo(c.dx, c.dy, c.inside), c.letsGo);
}

// Leaving the button lets go however short the move. Inside it, 18 still holds and 19 lets go,
// with the sign ignored. The move by 13 and 13 is about 18.4 in a straight line, so the axes have
// to be combined; testing each against 18 on its own would keep the pad held.
INSTANTIATE_TEST_SUITE_P(Moves, PointerLetsPadGo,
                         ::testing::Values(PointerCase{"StillThere", 0, 0, true, false},
                                           PointerCase{"AWobble", 5, -4, true, false},
                                           PointerCase{"UpToTheDragDistance", 18, 0, true, false},
                                           PointerCase{"BeyondTheDragDistance", 0, -19, true, true},
                                           PointerCase{"DiagonalBeyond", 13, 13, true, true},
                                           PointerCase{"OffTheButton", 2, 1, false, true}),
                         test_support::RowName());

}  // namespace
}  // namespace ui
