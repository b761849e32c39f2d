#pragma once

#include <iosfwd>
#include <string>

#include "core/stream.h"
#include "core/subjects.h"
#include "core/subscription.h"
#include "providers/device/device_initialization_service.h"
#include "providers/device/parameter/parameter_change_service.h"

namespace providers {

// An error the user must be told about. Below 1000: the device's own error and
// question codes; 1000 no acceptable identity reply, 1001 any other failure of the
// initialization, 1002 a Mirel firmware older than 1.11.
struct DeviceError {
  static constexpr int kIllegalDevice = 1000;
  static constexpr int kInitializationFailed = 1001;
  static constexpr int kFirmwareTooOld = 1002;

  int errorType = 0;

  // "DeviceError(errorType: 6)"
  std::string toString() const { return "DeviceError(errorType: " + std::to_string(errorType) + ")"; }
  friend bool operator==(const DeviceError&, const DeviceError&) = default;
};

std::ostream& operator<<(std::ostream& out, const DeviceError& error);

// Gathers the device's errors and the initialization's failures into one stream, for
// the main screen's dialogs. Loop thread only.
class DeviceErrorService {
 public:
  DeviceErrorService(ParameterChangeService& changes, DeviceInitializationService& initialization);
  DeviceErrorService(const DeviceErrorService&) = delete;
  DeviceErrorService& operator=(const DeviceErrorService&) = delete;

  // In order of arrival (no replay); each is logged as "Receive error: " + its text.
  core::Stream<DeviceError> onReceived() const { return onReceived_.stream(); }

 private:
  core::EventSubject<DeviceError> onReceived_;
  core::SubscriptionBag subscriptions_;
};

}  // namespace providers
