/*
 * Gives initialization events their text form and wraps them as stream errors.
 */
#include "providers/device/device_initialization_event.h"

#include <array>
#include <ostream>

namespace providers {

namespace {
// Indexed by the enum's value, so the order must match the enumerators.
constexpr std::array<std::string_view, 6> kNames{"connectionChanged",  "initialized",         "deinitialized",
                                                 "illigalDeviceError", "initializationError", "firmwareTooOldError"};
// Compares with the last enumerator, 5 + 1 = 6; it must name whichever comes last.
static_assert(kNames.size() == static_cast<std::size_t>(DeviceInitializationEvent::firmwareTooOldError) + 1);
}  // namespace

std::string_view name(DeviceInitializationEvent event) { return kNames[static_cast<std::size_t>(event)]; }

std::string toString(DeviceInitializationEvent event) {
  return "DeviceInitializationEvent." + std::string(name(event));
}

std::ostream& operator<<(std::ostream& out, DeviceInitializationEvent event) { return out << toString(event); }

// The payload lets startCommunication() recover the event with as<Event>().
core::Error eventError(DeviceInitializationEvent event) { return core::Error::of(toString(event), event); }

}  // namespace providers
