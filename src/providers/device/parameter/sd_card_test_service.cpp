/*
 * Turns the device's SD card test dumps into typed events, and sends the commands that start, stop
 * and confirm a test. Reports arrive through the subscription made in the constructor and leave on
 * one of three subjects, chosen by the type of the dump's data; commands go out through the
 * parameter and dialog services. A command's stream carries the acknowledgement alone, so a caller
 * must listen to the subjects before it starts a test, or it can miss the first reports.
 */
#include "providers/device/parameter/sd_card_test_service.h"

#include <ostream>
#include <string>
#include <variant>

#include "core/log.h"
#include "core/log_failure.h"

namespace providers {

using parameter::CommonSetting;
using parameter::DialogYesNoOption;

namespace {

// An absent figure prints as "none", so that it is not mistaken for a measured 0.
std::string text(const std::optional<int>& value) { return value ? std::to_string(*value) : "none"; }

CommonSetting testSetting(bool isFull) { return isFull ? CommonSetting::sdCardFullTest : CommonSetting::sdCardQuickTest; }

}  // namespace

std::ostream& operator<<(std::ostream& out, const SdCardTestProgress& p) {
  return out << "SdCardTestProgress(average: " << text(p.average) << ", max: " << text(p.max) << ", value: " << p.value << ")";
}

std::ostream& operator<<(std::ostream& out, const SdCardTestTime& t) {
  return out << "SdCardTestTime(hours: " << t.hours << ", minutes: " << t.minutes << ")";
}

SdCardTestService::SdCardTestService(AdvPatchDataDumpService& advPatchData, ParameterService& parameters,
                                     DialogYesNoService& dialog)
    : advPatchData_(advPatchData), parameters_(parameters), dialog_(dialog) {
  subscriptions_.add(advPatchData_.onReceived().listen(
      [this](const parameter::AdvPatchDataDump& dump) { handleDump(dump); },
      core::logFailure("Receiving SD card test reports")));
}

// A dump's data is a variant, and get_if gives null for a type it does not hold; a dump meant for
// another service fails all three tests and is ignored.
void SdCardTestService::handleDump(const parameter::AdvPatchDataDump& dump) {
  const auto& data = dump.data();
  if (const auto* progress = std::get_if<parameter::AdvSdCardTestProgressData>(&data)) {
    onProgress_.add(SdCardTestProgress{progress->average(), progress->max(), progress->value()});
  } else if (const auto* result = std::get_if<parameter::AdvSdCardTestResultData>(&data)) {
    // The code 1 alone means passed; any other code is published as false.
    onResult_.add(result->result() == 1);
  } else if (const auto* time = std::get_if<parameter::AdvSdCardTestTimeData>(&data)) {
    onTime_.add(SdCardTestTime{time->hours(), time->minutes()});
  }
}

// Starting and cancelling use the same setting with the value 1 or 0: tryTest(true) sends
// sdCardFullTest with 1, cancelTest(true) sends it with 0. A cancel must therefore pass the same
// isFull as the start.
core::Stream<bool> SdCardTestService::tryTest(bool isFull) {
  return parameters_.sendCommonSettingReq(testSetting(isFull), 1);
}

core::Stream<bool> SdCardTestService::cancelTest(bool isFull) {
  return parameters_.sendCommonSettingReq(testSetting(isFull), 0);
}

core::Stream<bool> SdCardTestService::confirmTest(bool isFull, bool isYes) {
  return dialog_.sendRequest(isFull ? kQuestionSdFullTest : kQuestionSdQuickTest,
                             isYes ? DialogYesNoOption::yes : DialogYesNoOption::no);
}

}  // namespace providers
