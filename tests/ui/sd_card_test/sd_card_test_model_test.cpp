// What the SD card test dialog shows, as tables: titles, questions, buttons, the
// progress and the result.

#include "ui/sd_card_test/sd_card_test_model.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <ostream>

#include "support/bytes.h"

namespace ui {
namespace {

using providers::SdCardTestProgress;
using providers::SdCardTestTime;

// --- texts -------------------------------------------------------------------------------

struct QuestionCase {
  const char* name;
  // googletest prints a parameter through this operator, so a failing row is reported by its name
  // and not as a dump of its bytes.
  friend std::ostream& operator<<(std::ostream& out, const QuestionCase& c) { return out << c.name; }
  // Also decides which test is meant: no time stands for the quick test, and a time, even 0h 0m,
  // for the full one.
  std::optional<SdCardTestTime> testTime;
  std::string title;
  std::string question;
  std::string stopQuestion;
};

class SdCardTestTexts : public ::testing::TestWithParam<QuestionCase> {};

TEST_P(SdCardTestTexts, NameTheTestAndTheFullTestsTimeInTwoDigitsAtLeast) {
  // The title and the stop question need only the kind of test, while the execution question takes
  // the time itself and tells the kind from its presence.
  const bool isFull = GetParam().testTime.has_value();
  EXPECT_EQ(sdCardTestTitle(isFull), GetParam().title);
  EXPECT_EQ(executionQuestion(GetParam().testTime), GetParam().question);
  EXPECT_EQ(cancelQuestion(isFull), GetParam().stopQuestion);
}

// Two digits are a minimum and not a limit: 1h 5m becomes "01h 05m", while 127 hours keep all
// three digits. A zero estimate is still printed as "00h 00m" and does not fall back to the quick
// test's wording.
INSTANTIATE_TEST_SUITE_P(
    Tests, SdCardTestTexts,
    ::testing::Values(
        QuestionCase{"Quick", std::nullopt, "SD Card Quick Test", "Execute SD Card Quick Test?",
                     "Stop SD Card Quick Test?"},
        QuestionCase{"FullTwoAndAHalfHours", SdCardTestTime{2, 30}, "SD Card Full Test",
                     "Execute SD Card Full Test? (Estimated Time: 02h 30m)", "Stop SD Card Full Test?"},
        QuestionCase{"FullOneDigitEach", SdCardTestTime{1, 5}, "SD Card Full Test",
                     "Execute SD Card Full Test? (Estimated Time: 01h 05m)", "Stop SD Card Full Test?"},
        QuestionCase{"FullUnderAMinute", SdCardTestTime{0, 0}, "SD Card Full Test",
                     "Execute SD Card Full Test? (Estimated Time: 00h 00m)", "Stop SD Card Full Test?"},
        QuestionCase{"FullThreeDigitHours", SdCardTestTime{127, 59}, "SD Card Full Test",
                     "Execute SD Card Full Test? (Estimated Time: 127h 59m)", "Stop SD Card Full Test?"}),
    test_support::RowName());

TEST(SdCardTestResultText, SaysPassOrFailAndNothingBeforeTheResult) {
  EXPECT_EQ(resultText(true), "Result: Pass");
  EXPECT_EQ(resultText(false), "Result: Fail");
  // No result gives an empty string, not a "Result:" label without a value.
  EXPECT_EQ(resultText(std::nullopt), "");
}

struct StepShownCase {
  const char* name;
  friend std::ostream& operator<<(std::ostream& out, const StepShownCase& c) { return out << c.name; }
  SdCardTestStep step;
  std::optional<SdCardTestTime> testTime;
  std::vector<SdCardTestLine> lines;
  std::vector<std::string> buttons;
  // Both possible texts are offered to each row, so the expected value shows which of them the
  // step picks.
  std::string indicator;  // with phase 1 and a passed test
};

class SdCardTestStepShown : public ::testing::TestWithParam<StepShownCase> {};

TEST_P(SdCardTestStepShown, HasItsLinesButtonsAndIndicatorText) {
  const StepShownCase& c = GetParam();
  // A line's second field is true only for the audio warning, which tells it apart from the
  // question above it. Steps that ask nothing give an empty list.
  EXPECT_EQ(questionLines(c.step, c.testTime), c.lines);
  std::vector<std::string> captions;
  // Compared as an ordered list, so a swapped pair such as "Cancel", "Execute" fails as well as a
  // missing button.
  for (auto button : stepButtons(c.step)) captions.push_back(buttonCaption(button));
  EXPECT_EQ(captions, c.buttons);
  // Phase 1 is the form with one dot, "Testing.  ". Only the testing step uses the phase; the
  // other three steps, the two questions included, give the text of the result passed in.
  EXPECT_EQ(indicatorText(c.step, 1, true), c.indicator);
}

INSTANTIATE_TEST_SUITE_P(
    Steps, SdCardTestStepShown,
    ::testing::Values(
        StepShownCase{"QuickQuestionWarnsThatAudioStops",
                      SdCardTestStep::executionConfirm,
                      std::nullopt,
                      {{"Execute SD Card Quick Test?", false}, {"Audio output will stop during the test.", true}},
                      {"Execute", "Cancel"},
                      "Result: Pass"},
        StepShownCase{"Testing", SdCardTestStep::testing, std::nullopt, {}, {"Stop"}, "Testing.  "},
        StepShownCase{"Result", SdCardTestStep::testResult, std::nullopt, {}, {"OK"}, "Result: Pass"},
        StepShownCase{"FullStopQuestion",
                      SdCardTestStep::cancelConfirm,
                      SdCardTestTime{1, 0},
                      {{"Stop SD Card Full Test?", false}},
                      {"OK", "Cancel"},
                      "Result: Pass"}),
    test_support::RowName());

struct ProgressCase {
  const char* name;
  friend std::ostream& operator<<(std::ostream& out, const ProgressCase& c) { return out << c.name; }
  SdCardTestProgress progress;
  // The bar is 300 wide when full, so each percent adds 3: 40 gives 120 and 33 gives 99.
  int fill;
  // Present only when the average and the maximum are both known. One of them alone shows no load
  // at all, not half of the pair.
  std::optional<LoadTexts> load;
};

class SdCardTestProgressShown : public ::testing::TestWithParam<ProgressCase> {};

TEST_P(SdCardTestProgressShown, FillsTheBarByThePercentageAndTellsTheLoadOnlyWhenBothAreKnown) {
  // Values outside 0 to 100 are clamped to the ends of the bar: 127 gives 300 and not 381, and -3
  // gives 0.
  EXPECT_EQ(progressFillWidth(GetParam().progress.value), GetParam().fill);
  EXPECT_EQ(loadTexts(GetParam().progress), GetParam().load);
}

// The progress values stand in the order average, maximum, percentage, as {12, 57, 100} shows. A
// load of zero is a known load and is printed as "Average: 0%", unlike an absent one, which gives
// no text.
INSTANTIATE_TEST_SUITE_P(
    Records, SdCardTestProgressShown,
    ::testing::Values(ProgressCase{"NoLoadAtForty", {std::nullopt, std::nullopt, 40}, 120, std::nullopt},
                      ProgressCase{"Done", {12, 57, 100}, 300, LoadTexts{"Average: 12%", "Max: 57%"}},
                      ProgressCase{"NotStarted", {0, 0, 0}, 0, LoadTexts{"Average: 0%", "Max: 0%"}},
                      ProgressCase{"RoundsDown", {8, 20, 33}, 99, LoadTexts{"Average: 8%", "Max: 20%"}},
                      ProgressCase{"AverageAlone", {12, std::nullopt, 50}, 150, std::nullopt},
                      ProgressCase{"MaxAlone", {std::nullopt, 57, 50}, 150, std::nullopt},
                      ProgressCase{"OverFullStaysInTheBar", {std::nullopt, std::nullopt, 127}, 300, std::nullopt},
                      ProgressCase{"NegativeIsEmpty", {std::nullopt, std::nullopt, -3}, 0, std::nullopt}),
    test_support::RowName());

}  // namespace
}  // namespace ui
