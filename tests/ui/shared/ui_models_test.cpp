// The display values the controls derive, as tables, without widgets.

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "ui/shared/app_dial_model.h"
#include "ui/shared/app_dropdown_model.h"
#include "ui/shared/app_image_toggle_button_model.h"
#include "ui/shared/key_step_model.h"
#include "ui/shared/settings_row_model.h"

namespace ui {
namespace {

// One drag given as a row. moves, reported and accumulators need the same length, because the test
// walks moves and reads the other two at the same index.
struct DragCase {
  // Used as the test's name by gtest, so it must be unique in the table and free of spaces and
  // punctuation.
  const char* name;
  int min;
  int max;
  int value;
  std::vector<double> moves;                 // dy of each update; negative is upwards
  std::vector<std::optional<int>> reported;  // after each update
  std::vector<double> accumulators;          // after each update
  bool fine = false;                         // Shift held
};

class DialDragTable : public ::testing::TestWithParam<DragCase> {};

// One DialDrag lives through the whole row and carries the remainder from update to update, while
// the value passed in stays that of the row. Each report is therefore counted from the owner's
// value and not from the last report, as in a real drag whose owner has not answered yet.
TEST_P(DialDragTable, StepsAndRemainders) {
  const auto& c = GetParam();
  DialDrag drag;
  for (std::size_t i = 0; i < c.moves.size(); ++i) {
    SCOPED_TRACE("update " + std::to_string(i));
    EXPECT_EQ(drag.update(c.moves[i], c.value, c.min, c.max, c.fine), c.reported[i]);
    // Compared with a tolerance, because fractions such as 0.95 and 0.995 have no exact binary
    // form.
    EXPECT_NEAR(drag.accumulator(), c.accumulators[i], 1e-9);
  }
}

// An empty optional: the update did not add up to a whole step, so nothing is reported. This
// differs from a report of an unchanged value, as at the maximum.
const std::optional<int> none;

// Steps are pixels times range / 200, negated because up is negative. Five pixels up on 0-100 make
// 2.5: two steps from 50 give 52, and 0.5 is kept. On 10-2000 one pixel is 1990 / 200 = 9.95, so
// 500 goes to 509 with 0.95 left. Three pixels down at the minimum make -1.5: one step is cut off
// at 0 and -0.5 stays. With Shift, two pixels on the wide range make 1.99, one step and 0.99.
INSTANTIATE_TEST_SUITE_P(
    Dial, DialDragTable,
    ::testing::Values(
        // 200 pixels cross any range: half a step a pixel for 0-100.
        DragCase{"ThreeSinglePixelsUp", 0, 100, 50, {-1, -1, -1}, {none, 51, none}, {0.5, 0, 0.5}},
        DragCase{"FivePixelsAtOnce", 0, 100, 50, {-5}, {52}, {0.5}},
        DragCase{"UpTwiceThenDownTwice", 0, 100, 50, {-1, -1, 1, 1}, {none, 51, none, 49}, {0.5, 0, -0.5, 0}},
        DragCase{"TheWholeRangeIn200Pixels", 0, 100, 0, {-200}, {100}, {0}},
        DragCase{"FortyPixelsAreAFifthOfTheRange", 0, 100, 60, {-40}, {80}, {0}},
        DragCase{"SmallRangeNeedsTwentyPixels", 0, 10, 5, {-19, -1}, {none, 6}, {0.95, 0}},
        DragCase{"AtMaxUpReportsMaxAgain", 0, 100, 100, {-2, -2}, {100, 100}, {0, 0}},
        DragCase{"AtMinDownReportsMin", 0, 100, 0, {3}, {0}, {-0.5}},
        DragCase{"WideRangeStepsAboutTenAPixel", 10, 2000, 500, {-1}, {509}, {0.95}},
        DragCase{"WideRangeWholeIn200Pixels", 10, 2000, 10, {-200}, {2000}, {0}},
        DragCase{"OutsideValueIsClamped", 0, 100, 150, {-2}, {100}, {0}},
        // Shift: ten times finer.
        DragCase{"FineNeedsTwentyPixelsAStep", 0, 100, 50, {-19, -1}, {none, 51}, {0.95, 0}, true},
        DragCase{"FineWideRangeAboutOneAPixel", 10, 2000, 500, {-1, -1}, {none, 501}, {0.995, 0.99}, true}),
    [](const ::testing::TestParamInfo<DragCase>& row) { return std::string(row.param.name); });

// The ratio is (value - min) / (max - min), so a minimum other than 0 counts: 1005 in 10..2000 is
// 995 / 1990 = 0.5. Values outside end at 0 or 1 and cannot draw the dial past its ends.
TEST(DialRatio, ClampedBetweenMinAndMax) {
  struct Row {
    int value, min, max;
    double ratio;
  };
  for (const auto& r : std::vector<Row>{{0, 0, 100, 0.0},
                                        {-5, 0, 100, 0.0},
                                        {100, 0, 100, 1.0},
                                        {250, 0, 100, 1.0},
                                        {64, 0, 100, 0.64},
                                        {10, 10, 2000, 0.0},
                                        {1005, 10, 2000, 0.5}}) {
    EXPECT_DOUBLE_EQ(calcRatio(r.value, r.min, r.max), r.ratio) << r.value << " in " << r.min << ".." << r.max;
  }
}

TEST(DialInputRules, DigitsOnlyAndLengthLimitAsTheEffectDialogUsesThem) {
  // The rules run in the order of the list. Digits are filtered first, so letters do not use up
  // the length: "1a2" is reduced to "12" before it is measured.
  const std::vector<TextInputRule> threeDigits = {digitsOnly(), maxLength(3)};
  struct Row {
    const char* oldText;
    const char* edited;
    const char* kept;
  };
  // Over the limit, the old text decides. When it is already full, as "123", the edit is refused
  // and the old text stays, even if the new digit came first. When it is not, as "1", the new text
  // is cut to its first three digits.
  for (const auto& r : std::vector<Row>{{"", "4", "4"},
                                        {"4", "4a", "4"},
                                        {"", "1a2", "12"},
                                        {"12", "123", "123"},
                                        {"123", "1234", "123"},  // full: the keystroke is refused
                                        {"123", "9123", "123"},  // also one typed before the digits
                                        {"1", "98765", "987"},   // a long paste is cut
                                        {"17", "", ""},
                                        {"", "-5", "5"}}) {
    EXPECT_EQ(applyInputRules(threeDigits, r.oldText, r.edited), r.kept) << r.oldText << " -> " << r.edited;
  }
  // The sign takes two bytes in UTF-8, so a limit counted in bytes would keep only one of the
  // three instead of two.
  EXPECT_EQ(applyInputRules({maxLength(2)}, "", "\u00A5\u00A5\u00A5"), "\u00A5\u00A5") << "characters, not bytes";
}

TEST(DropdownFace, MatchingLabelHintOrEmpty) {
  // The value 1 occurs twice, as "Loop" and "Again". Both functions have to stop at the first
  // match, or the face and the marked menu entry could disagree.
  const std::vector<AppDropdownMenuItem<int>> items = {{"One-shot", 0}, {"Loop", 1}, {"Hold", 2}, {"Again", 1}};
  EXPECT_EQ(faceText(items, std::optional<int>(1), "hint"), "Loop") << "the first matching entry";
  EXPECT_EQ(matchingEntry(items, std::optional<int>(1)), std::optional<std::size_t>(1));
  // A value without an entry, no value at all and an empty list all end in the hint, which may
  // itself be empty.
  EXPECT_EQ(faceText(items, std::optional<int>(7), "None assigned"), "None assigned");
  EXPECT_EQ(matchingEntry(items, std::optional<int>(7)), std::nullopt);
  EXPECT_EQ(faceText(items, std::optional<int>(), ""), "");
  EXPECT_EQ(faceText<int>({}, std::optional<int>(0), ""), "");
}

TEST(ToggleZones, EqualZonesLeftToRight) {
  struct Row {
    double x;
    double width;
    int count;
    std::optional<int> zone;
  };
  // A zone is width / count wide and includes its left edge but not its right. With three in 290
  // the edges lie near 96.67 and 193.33, so 96.6 is still zone 0 and 96.7 is zone 1. The full
  // width belongs to no zone, or it would give index 3 of three. A count of 0 must give no zone as
  // well.
  for (const auto& r : std::vector<Row>{{0, 290, 3, 0},
                                        {96.6, 290, 3, 0},
                                        {96.7, 290, 3, 1},
                                        {193.4, 290, 3, 2},
                                        {289.9, 290, 3, 2},
                                        {290, 290, 3, std::nullopt},
                                        {-1, 290, 3, std::nullopt},
                                        {144, 290, 2, 0},
                                        {145, 290, 2, 1},
                                        {10, 290, 0, std::nullopt}}) {
    EXPECT_EQ(toggleZoneAt(r.x, r.width, r.count), r.zone) << "x " << r.x << " of " << r.count;
  }
  // The first argument is the zone and the second the selected index; only an equal pair is dead.
  EXPECT_FALSE(toggleZoneReacts(1, 1));
  EXPECT_TRUE(toggleZoneReacts(0, 1));
  EXPECT_TRUE(toggleZoneReacts(1, 5)) << "an index outside the options leaves every zone live";
  // The last valid index is count - 1, so 3 of 3 shows no image, and neither does -1.
  EXPECT_FALSE(toggleShowsImage(3, 3));
  EXPECT_FALSE(toggleShowsImage(-1, 3));
  EXPECT_TRUE(toggleShowsImage(2, 3));
}

TEST(CharacterCells, WidthsByCharacterClass) {
  struct Row {
    std::u32string text;
    std::vector<int> widths;
  };
  // Cells are 5, 9 or 10 wide. Digits, the hyphen, the yen sign and small letters such as those in
  // "sed" take 9; the colon, dot, slash, space and the thin letters r, I, l and i take 5; the
  // other capitals take 10. "-- GB" is thus 9, 9, 5, 10, 10. The text is UTF-32, so the emoji is
  // one character and gets one cell.
  for (const auto& r : std::vector<Row>{{U"12:34", {9, 9, 5, 9, 9}},
                                        {U"-- GB", {9, 9, 5, 10, 10}},
                                        {U".:/ rIli", {5, 5, 5, 5, 5, 5, 5, 5}},
                                        {U"sedanv\u00A5-", {9, 9, 9, 9, 9, 9, 9, 9}},
                                        {U"SEDANVRiL", {10, 10, 10, 10, 10, 10, 10, 5, 10}},
                                        {U"Used", {10, 9, 9, 9}},
                                        {U"\U0001F3B5", {10}}}) {
    EXPECT_EQ(characterCellWidths(r.text), r.widths);
  }
}

// The option a key moves a selector to: never past an end, never wrapping, and from no
// shown option to the end the key points from.
TEST(SelectorKeys, StepWithinTheOptionsAndStopAtTheEnds) {
  struct Row {
    const char* name;
    // Either empty or out of range means that no option is shown. Index 5 of 3 behaves like none:
    // next goes to 0. Index -1 of 2 with previous goes to the last, 1.
    std::optional<int> current;
    int count;
    KeyStep step;
    // Empty when the key changes nothing, which covers both a step past an end and first or last
    // pressed on the option it leads to.
    std::optional<int> target;
  };
  const Row rows[] = {
      {"next", 0, 3, KeyStep::next, 1},
      {"previous", 2, 3, KeyStep::previous, 1},
      {"next at the end", 2, 3, KeyStep::next, std::nullopt},
      {"previous at the start", 0, 3, KeyStep::previous, std::nullopt},
      {"first", 2, 3, KeyStep::first, 0},
      {"last", 0, 3, KeyStep::last, 2},
      {"first when first", 0, 3, KeyStep::first, std::nullopt},
      {"next from none", std::nullopt, 3, KeyStep::next, 0},
      {"previous from none", std::nullopt, 3, KeyStep::previous, 2},
      {"next from outside", 5, 3, KeyStep::next, 0},
      {"previous from below", -1, 2, KeyStep::previous, 1},
      {"no options", std::nullopt, 0, KeyStep::next, std::nullopt},
  };
  // The rows share one test, so a failure names its row in the message, and the rows after it
  // still run.
  for (const Row& row : rows) EXPECT_EQ(keyStepTarget(row.current, row.count, row.step), row.target) << row.name;
}

// A key reports what a drag step of its size would: the value moved, clamped.
TEST(DialKeys, StepByOneOrATenthOfTheRangeClamped) {
  struct Row {
    const char* name;
    int value;
    int min;
    int max;
    DialKey key;
    // A plain int, since a dial key always gives a value. At an end it reports the bound again,
    // where a selector's key gives nothing.
    int reported;
  };
  // A page is a tenth of the range but at least 1: 1990 / 10 = 199 takes 1000 down to 801, and
  // 0..5 still moves by one, from 3 to 4. Clamping comes after the step, so 95 + 10 stops at 100,
  // 2500 + 1 falls to 2000 and 0 + 1 rises to 10.
  const Row rows[] = {
      {"up", 17, 0, 100, DialKey::up, 18},
      {"down", 17, 0, 100, DialKey::down, 16},
      {"up at the top reports the top again", 100, 0, 100, DialKey::up, 100},
      {"down at the bottom", 10, 10, 2000, DialKey::down, 10},
      {"page up", 17, 0, 100, DialKey::pageUp, 27},
      {"page down on a wide range", 1000, 10, 2000, DialKey::pageDown, 801},
      {"page up near the top", 95, 0, 100, DialKey::pageUp, 100},
      {"page of a narrow range is one", 3, 0, 5, DialKey::pageUp, 4},
      {"home", 17, 0, 100, DialKey::home, 0},
      {"end", 17, 10, 2000, DialKey::end, 2000},
      {"up from a value the device sent above the range", 2500, 10, 2000, DialKey::up, 2000},
      {"up from below the range", 0, 10, 2000, DialKey::up, 10},
  };
  for (const Row& row : rows) EXPECT_EQ(dialKeyValue(row.value, row.min, row.max, row.key), row.reported) << row.name;
}

}  // namespace
}  // namespace ui
