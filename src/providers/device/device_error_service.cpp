/*
 * Turns error parameter changes and failed initializations into DeviceError values, merges both
 * into one stream, then logs and publishes them. The device's codes pass through unchanged, while
 * initialization failures get the constants from 1000 upwards.
 */
#include "providers/device/device_error_service.h"

#include <ostream>
#include <variant>

#include "core/log.h"
#include "core/log_failure.h"

namespace providers {

std::ostream& operator<<(std::ostream& out, const DeviceError& error) { return out << error.toString(); }

namespace {

std::optional<DeviceError> errorFromParameterChange(const parameter::ParameterChange& change) {
  if (change.parameterType() != parameter::ParameterType::error) return std::nullopt;
  // get_if gives null when the change holds another kind of data; such a change is dropped.
  const auto* data = std::get_if<parameter::CommonSettingData>(&change.data());
  if (!data) return std::nullopt;
  return DeviceError{data->value()};
}

std::optional<DeviceError> errorFromDeviceInitialization(DeviceInitializationEvent event) {
  switch (event) {
    case DeviceInitializationEvent::illigalDeviceError:
      return DeviceError{DeviceError::kIllegalDevice};
    case DeviceInitializationEvent::initializationError:
      return DeviceError{DeviceError::kInitializationFailed};
    case DeviceInitializationEvent::firmwareTooOldError:
      return DeviceError{DeviceError::kFirmwareTooOld};
    // connectionChanged, initialized and deinitialized end here and are filtered out. A new error
    // event also lands here, without a dialog, until it gets its own case.
    default:
      return std::nullopt;
  }
}

}  // namespace

DeviceErrorService::DeviceErrorService(ParameterChangeService& changes, DeviceInitializationService& initialization) {
  subscriptions_.add(core::merge(changes.onReceived().filterMap(errorFromParameterChange),
                                 initialization.onEvent().filterMap(errorFromDeviceInitialization))
                         .listen(
                             [this](const DeviceError& error) {
                               // For a device value of 6 the log reads "Receive error:
                               // DeviceError(errorType: 6)".
                               core::log("Receive error: " + error.toString());
                               onReceived_.add(error);
                             },
                             core::logFailure("Receiving device errors")));
}

}  // namespace providers
