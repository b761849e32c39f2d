#pragma once

#include <memory>

#include "core/service_container.h"
#include "midi_connection/midi_connection_platform.h"
#include "providers/platform/local_clock.h"
#include "providers/platform/package_info.h"
#include "sleep_wake_manager/sleep_wake_manager_platform.h"

namespace providers {

// What the services reach the computer through: the two plug-ins, the program's own
// version and the local clock. The program passes the real ones; tests pass fakes.
// Everything referenced must outlive the container.
struct Platform {
  midi_connection::MidiConnectionPlatform& midi;
  sleep_wake_manager::SleepWakeManagerPlatform& sleepWake;
  std::shared_ptr<const PackageInfoPlatform> packageInfo;
  LocalClock& clock;
};

// Registers every service with the services it is made of, in the order each one
// fetches them (which is the order services are created in: a few constructors start
// work at once). The one place where the graph is written down.
void registerServiceGraph(core::ServiceContainer& container, const Platform& platform);

}  // namespace providers
