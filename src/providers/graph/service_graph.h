#pragma once

#include <memory>

#include "core/service_container.h"
#include "midi_connection/midi_connection_platform.h"
#include "providers/add_file/add_file.h"
#include "providers/device/parameter/midi/link_check_service.h"
#include "providers/platform/local_clock.h"
#include "providers/platform/package_info.h"
#include "sleep_wake_manager/sleep_wake_manager_platform.h"

namespace providers {

// What the services reach the computer through: the two plug-ins (and which of them
// loaded), the program's own version and the local clock. The program passes the real
// ones; tests pass fakes. Everything referenced must outlive the container.
struct Platform {
  midi_connection::MidiConnectionPlatform& midi;
  sleep_wake_manager::SleepWakeManagerPlatform& sleepWake;
  std::shared_ptr<const PackageInfoPlatform> packageInfo;
  LocalClock& clock;
  LoadedPlugins loaded{};
  // The worker, converter and card reader that adding sounds to the pads runs on; none:
  // the graph has no AddFileService (programs that never add sounds).
  AddFilePlatform* addFile = nullptr;
};

// Registers every service with the services it is made of, in the order each one
// fetches them (which is the order services are created in: a few constructors start
// work at once). The one place where the graph is written down.
void registerServiceGraph(core::ServiceContainer& container, const Platform& platform);

// Creates the services that live for the whole run, in this order, before any screen
// exists (screens only fetch and subscribe):
//  1. DeviceInitializationService: builds the device link and starts connecting;
//  2. DeviceErrorService, AudioIfModeInterruptionService, SdCardTestService: what the
//     main screen turns into dialogs;
//  3. DeviceKeepAliveService, AuxPrePostService, EfxParamService,
//     FileTransferModeService;
//  4. RecorderModeService, MidiCCMappingService, SoundPadStateService,
//     SoundPadMidiNoteService, SoundPadAssignService: they follow the device's global
//     setting dumps and changes, which do not replay, so they must listen before the
//     first connection is set up, whether or not a panel shows them yet;
//  5. LinkCheckService: starts asking the MIDI plug-in for its MIDI systems;
//  6. EditHistoryService: it follows the device's reports, which do not replay.
// The services they are made of are created with them (see registerServiceGraph).
// All of them exist before the first answer of a plug-in can arrive.
void startServices(core::ServiceContainer& container);

}  // namespace providers
