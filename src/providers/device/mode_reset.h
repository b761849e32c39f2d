#pragma once

#include "core/scheduler.h"
#include "core/stream.h"
#include "providers/device/device_initialization_event.h"
#include "providers/device/device_initialization_service.h"

namespace providers {

// How long a connection must stay ended before the device's modes are forgotten: a
// quick reconnection keeps them.
inline constexpr core::Duration kModeResetDebounce{3000};

// The events that end the modes the editor follows (file transfer, the audio interface
// restart): a deinitialization not followed by any other connection event within
// kModeResetDebounce, and a failed initialization.
core::Stream<DeviceInitializationEvent> modeResetEvents(DeviceInitializationService& initialization);

}  // namespace providers
