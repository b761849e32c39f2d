#include "ui/sd_card_test/sd_card_test_state.h"

#include <algorithm>
#include <array>
#include <cstdio>

#include "core/launch.h"
#include "core/log.h"
#include "core/stream.h"

namespace ui {

using providers::SdCardTestProgress;
using providers::SdCardTestTime;

namespace {

// `value` in decimal, at least two digits.
std::string twoDigits(int value) {
  std::array<char, 16> text{};
  std::snprintf(text.data(), text.size(), "%02d", value);
  return text.data();
}

std::string replaced(std::string text, const std::string& field, const std::string& value) {
  const auto at = text.find(field);
  if (at != std::string::npos) text.replace(at, field.size(), value);
  return text;
}

// Starts `answer` now and lets it finish whether or not the dialog is still open.
void sendWithoutWaiting(const core::Stream<bool>& answer, std::string what) {
  core::launchLogged(answer, std::move(what));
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
  return "";
}

std::string sdCardTestTitle(bool isFull) { return isFull ? "SD Card Full Test" : "SD Card Quick Test"; }

std::string executionQuestion(const std::optional<SdCardTestTime>& testTime) {
  if (!testTime) return "Execute SD Card Quick Test?";
  std::string text = "Execute SD Card Full Test? (Estimated Time: {{hrs}}h {{min}}m)";
  text = replaced(std::move(text), "{{hrs}}", twoDigits(testTime->hours));
  return replaced(std::move(text), "{{min}}", twoDigits(testTime->minutes));
}

std::string cancelQuestion(bool isFull) { return isFull ? "Stop SD Card Full Test?" : "Stop SD Card Quick Test?"; }

std::string resultText(std::optional<bool> result) {
  if (!result) return "";
  return *result ? "Result: Pass" : "Result: Fail";
}

std::string testingText(int phase) {
  static const std::array<std::string, 4> forms{"Testing   ", "Testing.  ", "Testing.. ", "Testing..."};
  return forms[static_cast<std::size_t>(phase & 3)];
}

int progressFillWidth(int value) { return std::clamp(value, 0, 100) * progressBarWidth / 100; }

std::optional<LoadTexts> loadTexts(const SdCardTestProgress& progress) {
  if (!progress.average || !progress.max) return std::nullopt;
  return LoadTexts{replaced("Average: {{avr}}%", "{{avr}}", std::to_string(*progress.average)),
                   replaced("Max: {{max}}%", "{{max}}", std::to_string(*progress.max))};
}

SdCardTestDialogState::SdCardTestDialogState(providers::SdCardTestService& service,
                                             std::optional<SdCardTestTime> testTime, std::function<void()> onChange)
    : service_(service), testTime_(testTime), onChange_(std::move(onChange)) {}

std::vector<SdCardTestButton> SdCardTestDialogState::buttons() const {
  switch (step_) {
    case SdCardTestState::executionConfirm:
      return {SdCardTestButton::execute, SdCardTestButton::cancel};
    case SdCardTestState::testing:
      return {SdCardTestButton::stop};
    case SdCardTestState::testResult:
      return {SdCardTestButton::ok};
    case SdCardTestState::cancelConfirm:
      return {SdCardTestButton::ok, SdCardTestButton::cancel};
  }
  return {};
}

void SdCardTestDialogState::takeProgress(const SdCardTestProgress& progress) {
  progress_ = progress;
  if (onChange_) onChange_();
}

void SdCardTestDialogState::takeResult(bool passed) {
  result_ = passed;
  enter(SdCardTestState::testResult);
}

bool SdCardTestDialogState::press(SdCardTestButton button) {
  const auto& offered = buttons();
  if (std::find(offered.begin(), offered.end(), button) == offered.end()) return false;
  switch (step_) {
    case SdCardTestState::executionConfirm:
      if (button == SdCardTestButton::execute) {
        confirm(true);
        enter(SdCardTestState::testing);
        return false;
      }
      confirm(false);
      return true;
    case SdCardTestState::testing:
      enter(SdCardTestState::cancelConfirm);
      return false;
    case SdCardTestState::testResult:
      return true;
    case SdCardTestState::cancelConfirm:
      if (button == SdCardTestButton::ok) {
        cancelTest();
        return true;
      }
      enter(SdCardTestState::testing);
      return false;
  }
  return false;
}

// The animation runs only while the testing step is shown, and starts from its first
// form each time the step is entered.
void SdCardTestDialogState::enter(SdCardTestState step) {
  step_ = step;
  testingTimer_.cancel();
  if (step == SdCardTestState::testing) {
    testingPhase_ = 0;
    testingTimer_ = core::periodic(testingPeriod).listen([this](std::int64_t) {
      testingPhase_ = (testingPhase_ + 1) & 3;
      if (onChange_) onChange_();
    });
  }
  if (onChange_) onChange_();
}

void SdCardTestDialogState::confirm(bool isYes) {
  sendWithoutWaiting(service_.confirmTest(isFull(), isYes), "Answering the SD card test question");
}

void SdCardTestDialogState::cancelTest() {
  sendWithoutWaiting(service_.cancelTest(isFull()), "Stopping the SD card test");
}

}  // namespace ui
