#pragma once

#include <optional>

#include "core/stream.h"
#include "models/parameter/parameter_type.h"
#include "providers/device/parameter/parameter_change_service.h"

namespace providers {

// The codes of the device's yes/no questions (a device error that waits for the
// user's answer).
inline constexpr int kQuestionFactoryReset = 3;
inline constexpr int kQuestionResample = 6;
inline constexpr int kQuestionSdQuickTest = 14;
inline constexpr int kQuestionSdFullTest = 15;

// Answers the questions the device asks the user (factory reset, resampling, the SD
// card tests). Holds no state. Loop thread only.
class DialogYesNoService {
 public:
  explicit DialogYesNoService(ParameterChangeService& changes);
  DialogYesNoService(const DialogYesNoService&) = delete;
  DialogYesNoService& operator=(const DialogYesNoService&) = delete;

  // A request: the answer `option` to the question `errorType`; true when the device
  // acknowledges it, false when it refuses it. `timeLimit` is per attempt: none means
  // the usual limit, zero none at all (the device acknowledges a resampling answer
  // only when the file is converted, however long that takes).
  core::Stream<bool> sendRequest(int errorType, parameter::DialogYesNoOption option,
                                 std::optional<core::Duration> timeLimit = std::nullopt);

 private:
  ParameterChangeService& changes_;
};

}  // namespace providers
