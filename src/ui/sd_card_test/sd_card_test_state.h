#pragma once

#include <functional>
#include <optional>
#include <vector>

#include "core/scheduler.h"
#include "core/subscription.h"
#include "providers/device/parameter/sd_card_test_service.h"
#include "ui/sd_card_test/sd_card_test_model.h"

namespace ui {

// What the SD card test dialog shows and what its buttons do, without Qt: the step, the
// latest progress and the result the device reports, and the running test's animation.
// Created, it listens to the service's progress and result reports for as long as it
// lives. The answers to the device are sent without waiting and keep going after the
// dialog has closed; their outcome is ignored (a failure is logged).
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
  SdCardTestStep step() const { return step_; }
  const providers::SdCardTestProgress& progress() const { return progress_; }
  std::optional<bool> result() const { return result_; }
  // 0 to 3; starts at 0 each time the testing step is entered.
  int testingPhase() const { return testingPhase_; }
  // The step's buttons, left to right.
  std::vector<SdCardTestButton> buttons() const { return stepButtons(step_); }

  // The device's reports, as the service delivers them: a progress is taken in every
  // step (shown only while testing and with the result); a result is shown whatever
  // the step, the stop question included.
  void takeProgress(const providers::SdCardTestProgress& progress);
  void takeResult(bool passed);
  // Does what `button` does in this step. True when the dialog closes now. A button the
  // step does not have does nothing.
  [[nodiscard]] bool press(SdCardTestButton button);

 private:
  void changed();
  void enter(SdCardTestStep step);
  void confirm(bool isYes);
  void cancelTest();

  providers::SdCardTestService& service_;
  std::optional<providers::SdCardTestTime> testTime_;
  std::function<void()> onChange_;
  SdCardTestStep step_ = SdCardTestStep::executionConfirm;
  providers::SdCardTestProgress progress_;
  std::optional<bool> result_;
  int testingPhase_ = 0;
  core::Subscription testingTimer_;  // runs only in the testing step
  core::SubscriptionBag reports_;    // last: cancelled before the rest goes
};

}  // namespace ui
