/*
 * Turns the step, time, progress and result of an SD card test into the captions, button lists,
 * texts and pixel widths the dialog shows. The functions keep no state, so the same input gives
 * the same output. The choice between quick and full test comes in as a flag or as the presence of
 * an estimated time.
 */
#include "ui/sd_card_test/sd_card_test_model.h"

#include <algorithm>
#include <array>
#include <cstdio>

namespace ui {

using providers::SdCardTestProgress;
using providers::SdCardTestTime;

namespace {

// `value` in decimal, at least two digits.
std::string twoDigits(int value) {
  // 16 characters hold any 32-bit int with sign and terminator; 5 gives "05" and 123 stays "123".
  std::array<char, 16> text{};
  std::snprintf(text.data(), text.size(), "%02d", value);
  return text.data();
}

// Replaces the first occurrence of `field` only; a text without it comes back unchanged.
std::string replaced(std::string text, const std::string& field, const std::string& value) {
  const auto at = text.find(field);
  if (at != std::string::npos) text.replace(at, field.size(), value);
  return text;
}

}  // namespace

std::string buttonCaption(SdCardTestButton button) {
  switch (button) {
    case SdCardTestButton::execute:
      return "Execute";
    case SdCardTestButton::cancel:
      return "Cancel";
    case SdCardTestButton::stop:
      return "Stop";
    case SdCardTestButton::ok:
      return "OK";
  }
  // Reached only by a value outside the enum, since the switch covers each button.
  return "";
}

std::vector<SdCardTestButton> stepButtons(SdCardTestStep step) {
  switch (step) {
    case SdCardTestStep::executionConfirm:
      return {SdCardTestButton::execute, SdCardTestButton::cancel};
    case SdCardTestStep::testing:
      return {SdCardTestButton::stop};
    case SdCardTestStep::testResult:
      return {SdCardTestButton::ok};
    case SdCardTestStep::cancelConfirm:
      return {SdCardTestButton::ok, SdCardTestButton::cancel};
  }
  return {};
}

std::string sdCardTestTitle(bool isFull) { return isFull ? "SD Card Full Test" : "SD Card Quick Test"; }

std::string executionQuestion(const std::optional<SdCardTestTime>& testTime) {
  if (!testTime) return "Execute SD Card Quick Test?";
  // With 1 hour and 5 minutes the end reads "(Estimated Time: 01h 05m)".
  std::string text = "Execute SD Card Full Test? (Estimated Time: {{hrs}}h {{min}}m)";
  text = replaced(std::move(text), "{{hrs}}", twoDigits(testTime->hours));
  return replaced(std::move(text), "{{min}}", twoDigits(testTime->minutes));
}

std::string cancelQuestion(bool isFull) { return isFull ? "Stop SD Card Full Test?" : "Stop SD Card Quick Test?"; }

std::vector<SdCardTestLine> questionLines(SdCardTestStep step, const std::optional<SdCardTestTime>& testTime) {
  switch (step) {
    case SdCardTestStep::executionConfirm:
      return {{executionQuestion(testTime), false}, {"Audio output will stop during the test.", true}};
    case SdCardTestStep::cancelConfirm:
      return {{cancelQuestion(testTime.has_value()), false}};
    // The dialog takes the empty list as the sign to show the progress indicator instead of
    // questions.
    case SdCardTestStep::testing:
    case SdCardTestStep::testResult:
      break;
  }
  return {};
}

std::string resultText(std::optional<bool> result) {
  if (!result) return "";
  return *result ? "Result: Pass" : "Result: Fail";
}

std::string testingText(int phase) {
  static const std::array<std::string, 4> forms{"Testing   ", "Testing.  ", "Testing.. ", "Testing..."};
  // The mask keeps the index within the four forms for any phase: 4 gives the first again, and 5
  // the second.
  return forms[static_cast<std::size_t>(phase & 3)];
}

std::string indicatorText(SdCardTestStep step, int testingPhase, std::optional<bool> result) {
  return step == SdCardTestStep::testing ? testingText(testingPhase) : resultText(result);
}

// Clamped before scaling, so a value out of range cannot overfill the bar: 57 gives 171 pixels,
// 150 gives the full 300 and -5 gives 0.
int progressFillWidth(int value) { return std::clamp(value, 0, 100) * progressBarWidth / 100; }

std::optional<LoadTexts> loadTexts(const SdCardTestProgress& progress) {
  // Tests whether the values are present, not their size: a reported 0 is still shown as "0%".
  if (!progress.average || !progress.max) return std::nullopt;
  return LoadTexts{replaced("Average: {{avr}}%", "{{avr}}", std::to_string(*progress.average)),
                   replaced("Max: {{max}}%", "{{max}}", std::to_string(*progress.max))};
}

}  // namespace ui
