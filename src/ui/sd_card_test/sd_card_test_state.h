#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/scheduler.h"
#include "core/subscription.h"
#include "providers/device/parameter/sd_card_test_service.h"

namespace ui {

// The steps of one SD card test run, in the order a run goes through them.
enum class SdCardTestState { executionConfirm, testing, testResult, cancelConfirm };

// The dialog's buttons. What "Cancel" and "OK" do depends on the step.
enum class SdCardTestButton { execute, cancel, stop, ok };

std::string buttonCaption(SdCardTestButton button);

// "SD Card Full Test" or "SD Card Quick Test".
std::string sdCardTestTitle(bool isFull);
// The question before a test; a full test tells its estimated time (no time: the quick
// test).
std::string executionQuestion(const std::optional<providers::SdCardTestTime>& testTime);
// The question before a running test is stopped.
std::string cancelQuestion(bool isFull);
// "Result: Pass" or "Result: Fail"; empty before the device has told the result.
std::string resultText(std::optional<bool> result);
// The running test's animated text for `phase` 0 to 3, always 10 characters long.
std::string testingText(int phase);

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

// What the SD card test dialog shows and what its buttons do, without Qt: the step, the
// latest progress and the result the dialog is given, and the running test's animation.
// The answers to the device are sent without waiting and keep going after the dialog
// has closed; their outcome is ignored (a failure is logged).
//
// `service` outlives the object. Loop thread only.
class SdCardTestDialogState {
 public:
  // How often the running test's text moves on.
  static constexpr core::Duration testingPeriod{1000};

  // `onChange` runs after every change of what the dialog shows: a step, a progress,
  // a result, the animation's phase.
  SdCardTestDialogState(providers::SdCardTestService& service, std::optional<providers::SdCardTestTime> testTime,
                        std::function<void()> onChange);
  SdCardTestDialogState(const SdCardTestDialogState&) = delete;
  SdCardTestDialogState& operator=(const SdCardTestDialogState&) = delete;

  // Full test: the device gave its estimated time; quick test otherwise.
  bool isFull() const { return testTime_.has_value(); }
  const std::optional<providers::SdCardTestTime>& testTime() const { return testTime_; }
  SdCardTestState step() const { return step_; }
  const providers::SdCardTestProgress& progress() const { return progress_; }
  std::optional<bool> result() const { return result_; }
  // 0 to 3; starts at 0 each time the testing step is entered.
  int testingPhase() const { return testingPhase_; }
  // The step's buttons, left to right.
  std::vector<SdCardTestButton> buttons() const;

  // Taken in every step (shown only while testing and with the result).
  void takeProgress(const providers::SdCardTestProgress& progress);
  // Shows the result whatever the step, the stop question included.
  void takeResult(bool passed);
  // Does what `button` does in this step. True when the dialog closes now. A button the
  // step does not have does nothing.
  [[nodiscard]] bool press(SdCardTestButton button);

 private:
  void enter(SdCardTestState step);
  void confirm(bool isYes);
  void cancelTest();

  providers::SdCardTestService& service_;
  std::optional<providers::SdCardTestTime> testTime_;
  std::function<void()> onChange_;
  SdCardTestState step_ = SdCardTestState::executionConfirm;
  providers::SdCardTestProgress progress_;
  std::optional<bool> result_;
  int testingPhase_ = 0;
  core::Subscription testingTimer_;  // runs only in the testing step
};

}  // namespace ui
