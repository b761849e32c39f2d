#pragma once

#include <iosfwd>
#include <string>
#include <string_view>

#include "core/error.h"

namespace providers {

// What happens to the connection with the device.
enum class DeviceInitializationEvent {
  connectionChanged,    // the connected pair changed, also to none
  initialized,          // the initialization sequence completed
  deinitialized,        // an initialized connection ended
  illigalDeviceError,   // no acceptable identity reply
  initializationError,  // any other failure of the sequence
  firmwareTooOldError,  // the firmware is older than the minimum
};

std::string_view name(DeviceInitializationEvent event);
// "DeviceInitializationEvent." + name(event)
std::string toString(DeviceInitializationEvent event);
std::ostream& operator<<(std::ostream& out, DeviceInitializationEvent event);

// The stream error that carries an event as its payload (a failed sequence).
core::Error eventError(DeviceInitializationEvent event);

}  // namespace providers
