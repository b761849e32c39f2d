#pragma once

#include <iosfwd>
#include <optional>

#include "core/stream.h"
#include "core/subjects.h"
#include "core/subscription.h"
#include "providers/device/parameter/adv_patch_data_dump_service.h"
#include "providers/device/parameter/dialog_yes_no_service.h"
#include "providers/device/parameter/parameter_service.h"

namespace providers {

// How far a running SD card test is (`value`), and the card's write load so far
// (`average`, `max`; none when the device leaves them out).
struct SdCardTestProgress {
  std::optional<int> average;
  std::optional<int> max;
  int value = 0;
  friend bool operator==(const SdCardTestProgress&, const SdCardTestProgress&) = default;
};

// How long the device expects a full test to take.
struct SdCardTestTime {
  int hours = 0;
  int minutes = 0;
  friend bool operator==(const SdCardTestTime&, const SdCardTestTime&) = default;
};

std::ostream& operator<<(std::ostream& out, const SdCardTestProgress& progress);
std::ostream& operator<<(std::ostream& out, const SdCardTestTime& time);

// Starts, confirms and cancels the device's SD card quick and full tests, and
// publishes what the device reports of them: progress, the full test's estimated
// time, the result. Both tests share the subjects (the test dialog knows which one
// runs); reports that come while nobody listens are lost. Loop thread only.
class SdCardTestService {
 public:
  SdCardTestService(AdvPatchDataDumpService& advPatchData, ParameterService& parameters, DialogYesNoService& dialog);
  SdCardTestService(const SdCardTestService&) = delete;
  SdCardTestService& operator=(const SdCardTestService&) = delete;

  core::Stream<SdCardTestProgress> onProgress() const { return onProgress_.stream(); }
  // True when the card passed.
  core::Stream<bool> onResult() const { return onResult_.stream(); }
  core::Stream<SdCardTestTime> onTime() const { return onTime_.stream(); }

  // Requests, each yielding the device's acknowledgement. tryTest asks the device to
  // start a test (it then asks for confirmation: question 14, or for the full test its
  // time estimate); cancelTest asks it to stop one.
  core::Stream<bool> tryTest(bool isFull);
  core::Stream<bool> cancelTest(bool isFull);
  // The user's answer to the device's confirmation question (15 full, 14 quick).
  core::Stream<bool> confirmTest(bool isFull, bool isYes);

 private:
  void handleDump(const parameter::AdvPatchDataDump& dump);

  AdvPatchDataDumpService& advPatchData_;
  ParameterService& parameters_;
  DialogYesNoService& dialog_;
  core::EventSubject<SdCardTestProgress> onProgress_;
  core::EventSubject<bool> onResult_;
  core::EventSubject<SdCardTestTime> onTime_;
  core::SubscriptionBag subscriptions_;
};

}  // namespace providers
