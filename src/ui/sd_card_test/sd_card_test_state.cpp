/*
 * Runs the steps of an SD card test, driven from two sides: button presses through press() and the
 * device's reports through takeProgress() and takeResult(). Step changes go through enter(), which
 * also starts or stops the animation, and end in changed(), which tells the dialog to redraw.
 * Answers to the device are launched without waiting, so the step moves on before their outcome is
 * known.
 */
#include "ui/sd_card_test/sd_card_test_state.h"

#include <algorithm>

#include "core/launch.h"
#include "core/log.h"
#include "core/log_failure.h"
#include "core/stream.h"

namespace ui {

using providers::SdCardTestProgress;
using providers::SdCardTestTime;

SdCardTestDialogState::SdCardTestDialogState(providers::SdCardTestService& service,
                                             std::optional<SdCardTestTime> testTime, std::function<void()> onChange)
    : service_(service), testTime_(testTime), onChange_(std::move(onChange)) {
  reports_.add(service_.onProgress().listen([this](const SdCardTestProgress& progress) { takeProgress(progress); },
                                            core::logFailure("Listening to the SD card test progress")));
  reports_.add(service_.onResult().listen([this](bool passed) { takeResult(passed); },
                                          core::logFailure("Listening to the SD card test result")));
}

void SdCardTestDialogState::takeProgress(const SdCardTestProgress& progress) {
  // Kept in every step, so returning from the stop question shows the latest progress.
  progress_ = progress;
  changed();
}

void SdCardTestDialogState::takeResult(bool passed) {
  // Set before enter(), whose callback already reads the result.
  result_ = passed;
  enter(SdCardTestStep::testResult);
}

bool SdCardTestDialogState::press(SdCardTestButton button) {
  const auto offered = buttons();
  // Ignores a button the current step does not offer, such as OK while testing. The cases below
  // can therefore treat the remaining button as the other choice.
  if (std::find(offered.begin(), offered.end(), button) == offered.end()) return false;
  switch (step_) {
    case SdCardTestStep::executionConfirm:
      if (button == SdCardTestButton::execute) {
        confirm(true);
        enter(SdCardTestStep::testing);
        return false;
      }
      // Cancel is an answer too: the device is told no before the dialog closes.
      confirm(false);
      return true;
    case SdCardTestStep::testing:
      // Stop only asks; the device hears nothing until OK is pressed in the next step.
      enter(SdCardTestStep::cancelConfirm);
      return false;
    case SdCardTestStep::testResult:
      return true;
    case SdCardTestStep::cancelConfirm:
      if (button == SdCardTestButton::ok) {
        cancelTest();
        return true;
      }
      enter(SdCardTestStep::testing);
      return false;
  }
  return false;
}

void SdCardTestDialogState::changed() {
  if (onChange_) onChange_();
}

// The animation runs only while the testing step is shown, and starts from its first
// form each time the step is entered.
void SdCardTestDialogState::enter(SdCardTestStep step) {
  step_ = step;
  // Cancelled on every step change, so re-entering the testing step never leaves two timers
  // running.
  testingTimer_.cancel();
  if (step == SdCardTestStep::testing) {
    testingPhase_ = 0;
    testingTimer_ = core::periodic(testingPeriod).listen([this](std::int64_t) {
      testingPhase_ = (testingPhase_ + 1) & 3;
      changed();
    });
  }
  changed();
}

void SdCardTestDialogState::confirm(bool isYes) {
  // Sent now; it reaches the device even when the dialog closes at once.
  core::launchLogged(service_.confirmTest(isFull(), isYes), "Answering the SD card test question");
}

void SdCardTestDialogState::cancelTest() {
  core::launchLogged(service_.cancelTest(isFull()), "Stopping the SD card test");
}

}  // namespace ui
