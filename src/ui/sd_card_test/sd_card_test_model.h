#pragma once

#include <optional>
#include <string>
#include <vector>

#include "providers/device/parameter/sd_card_test_service.h"

namespace ui {

// What the SD card test dialog shows, derived without Qt: its steps, buttons and texts.

// The steps of one SD card test run, in the order a run goes through them.
enum class SdCardTestStep { executionConfirm, testing, testResult, cancelConfirm };

// The dialog's buttons. What "Cancel" and "OK" do depends on the step.
enum class SdCardTestButton { execute, cancel, stop, ok };

std::string buttonCaption(SdCardTestButton button);
// The step's buttons, left to right.
std::vector<SdCardTestButton> stepButtons(SdCardTestStep step);

// "SD Card Full Test" or "SD Card Quick Test".
std::string sdCardTestTitle(bool isFull);
// The question before a test; a full test tells its estimated time (no time: the quick
// test).
std::string executionQuestion(const std::optional<providers::SdCardTestTime>& testTime);
// The question before a running test is stopped.
std::string cancelQuestion(bool isFull);

// One line of a question step; a warning is drawn in red.
struct SdCardTestLine {
  std::string text;
  bool isWarning = false;
  friend bool operator==(const SdCardTestLine&, const SdCardTestLine&) = default;
};
// The lines of a question step, top to bottom: the question before the test with the
// warning that audio output stops, or the stop question. None in the steps that show
// the progress.
std::vector<SdCardTestLine> questionLines(SdCardTestStep step, const std::optional<providers::SdCardTestTime>& testTime);

// "Result: Pass" or "Result: Fail"; empty before the device has told the result.
std::string resultText(std::optional<bool> result);
// The running test's animated text for `phase` 0 to 3, always 10 characters long.
std::string testingText(int phase);
// The line under the progress bar: the animation while testing, else the result.
std::string indicatorText(SdCardTestStep step, int testingPhase, std::optional<bool> result);

// The progress indicator's bar is this wide; its blue part shows the percentage done.
inline constexpr int progressBarWidth = 300;
// How much of the bar is filled at `value` percent (clamped to 0..100).
int progressFillWidth(int value);

// The write load line under the bar: "Average: 12%" and "Max: 57%".
struct LoadTexts {
  std::string average;
  std::string max;
  friend bool operator==(const LoadTexts&, const LoadTexts&) = default;
};
// None unless the device reported both the average and the maximum.
std::optional<LoadTexts> loadTexts(const providers::SdCardTestProgress& progress);

}  // namespace ui
