/*
 * Writes down how the services are made of each other, then brings up those that must exist from
 * the start. registerServiceGraph gives the container the platform objects and, for each service,
 * the types its constructor takes or a factory; startServices then fetches services by type, and
 * each fetch pulls in what the service is made of. Registration creates none of the services, so a
 * line may name a service that is registered further down.
 */
#include "providers/graph/service_graph.h"

#include "midi_connection/midi_connection.h"
#include "providers/add_file/add_file_service.h"
#include "providers/device/audio_if_mode_interruption_service.h"
#include "providers/device/device_connection_service.h"
#include "providers/device/device_error_service.h"
#include "providers/device/device_initialization_service.h"
#include "providers/device/device_keep_alive_service.h"
#include "providers/device/audio_if_mode_interruption_service.h"
#include "providers/device/file_transfer_mode_service.h"
#include "providers/device/identity_request_service.h"
#include "providers/device/parameter/adv_patch_data_dump_service.h"
#include "providers/device/parameter/aux_pre_post_service.h"
#include "providers/device/parameter/device_date_time_service.h"
#include "providers/device/parameter/dialog_yes_no_service.h"
#include "providers/device/parameter/efx_param_service.h"
#include "providers/device/parameter/factory_reset_service.h"
#include "providers/device/parameter/global_setting_dump_service.h"
#include "providers/device/parameter/midi/midi_device_service.h"
#include "providers/device/parameter/midi/midi_message_service.h"
#include "providers/device/parameter/midi_cc_mapping_service.h"
#include "providers/device/parameter/parameter_change_service.h"
#include "providers/device/parameter/parameter_service.h"
#include "providers/device/parameter/recorder_editor_message_service.h"
#include "providers/device/parameter/recorder_mode_service.h"
#include "providers/device/parameter/sd_card_info_service.h"
#include "providers/device/parameter/sd_card_test_service.h"
#include "providers/device/parameter/sound_pad_assign_service.h"
#include "providers/device/parameter/sound_pad_file_name_service.h"
#include "providers/device/parameter/sound_pad_midi_note_service.h"
#include "providers/device/sound_pad_state_service.h"
#include "providers/history/edit_history_service.h"
#include "providers/snapshot/snapshot_service.h"
#include "providers/platform/app_life_cycle_service.h"
#include "providers/platform/app_version_service.h"
#include "sleep_wake_manager/sleep_wake_manager.h"

namespace providers {

namespace {
// A platform object owned by the program, held by the container without owning it.
template <class T>
std::shared_ptr<T> borrowed(T& object) {
  // The aliasing constructor with an empty owner yields a pointer to the object that has no
  // control block. Dropping the last copy therefore deletes nothing, and the object has to outlive
  // the container.
  return std::shared_ptr<T>(std::shared_ptr<void>(), &object);
}
}  // namespace

void registerServiceGraph(core::ServiceContainer& c, const Platform& platform) {
  using midi_connection::MidiConnection;
  using sleep_wake_manager::SleepWakeManager;

  // The platform.
  c.provideInstance(std::make_shared<MidiConnection>(platform.midi));
  c.provideInstance(std::make_shared<SleepWakeManager>(platform.sleepWake));
  // Registered under its static type LocalClock, the type DeviceDateTimeService names in its list
  // below.
  c.provideInstance(borrowed(platform.clock));

  // The MIDI link and the connection.
  c.provide<MidiDeviceService, MidiConnection>();
  c.provide<MidiMessageService, MidiDeviceService>();
  c.provide<IdentityRequestService, MidiMessageService>();
  c.provide<AppLifeCycleService, SleepWakeManager>();
  // A factory rather than a type list, because the constructor takes the package info, which is
  // not in the container. The lambda keeps its own shared_ptr, so the info lives as long as the
  // factory does.
  c.provide<AppVersionService>(
      [info = platform.packageInfo](core::ServiceContainer&) { return std::make_unique<AppVersionService>(info); });
  c.provide<DeviceConnectionService, MidiDeviceService, AppLifeCycleService, IdentityRequestService>();
  // Creating this service first creates everything in its list and, in turn, what those are made
  // of: the connection, the MIDI link, the dump and change services, the card and the pads' files.
  // None of these may take DeviceInitializationService in their own lists, since that would close
  // a cycle in which neither constructor could get a finished service.
  c.provide<DeviceInitializationService, DeviceConnectionService, AdvPatchDataDumpService, ParameterService,
            SdCardInfoService, SoundPadFileNameService, DeviceDateTimeService>();
  c.provide<DeviceKeepAliveService, DeviceInitializationService, FileTransferModeService, ParameterService>();
  c.provide<DeviceErrorService, ParameterChangeService, DeviceInitializationService>();
  // The flags of the loaded plug-ins are captured by value, so the factory does not depend on the
  // Platform struct still being there when it runs.
  c.provide<LinkCheckService>([loaded = platform.loaded](core::ServiceContainer& services) {
    return std::make_unique<LinkCheckService>(services.get<MidiConnection>(), loaded);
  });

  // The message services and the device's state.
  c.provide<ParameterChangeService, MidiMessageService>();
  c.provide<GlobalSettingDumpService, MidiMessageService>();
  c.provide<AdvPatchDataDumpService, MidiMessageService, AppVersionService>();
  c.provide<RecorderEditorMessageService, MidiMessageService>();
  c.provide<ParameterService, GlobalSettingDumpService, ParameterChangeService>();
  c.provide<SoundPadFileNameService, AdvPatchDataDumpService, ParameterChangeService>();
  // Takes the same SoundPadFileNameService that SdCardInfoService refreshes, so an acknowledged
  // assignment and a new read of the card end up in one table.
  c.provide<SoundPadAssignService, SoundPadFileNameService, ParameterChangeService, DialogYesNoService,
            SdCardInfoService>();
  c.provide<SoundPadStateService, GlobalSettingDumpService, AdvPatchDataDumpService, DeviceInitializationService>();
  c.provide<SoundPadMidiNoteService, GlobalSettingDumpService, ParameterChangeService>();
  c.provide<SdCardInfoService, RecorderEditorMessageService, AdvPatchDataDumpService, GlobalSettingDumpService,
            SoundPadFileNameService>();
  c.provide<SdCardTestService, AdvPatchDataDumpService, ParameterService, DialogYesNoService>();
  c.provide<AuxPrePostService, GlobalSettingDumpService, AdvPatchDataDumpService, ParameterChangeService>();
  c.provide<EfxParamService, GlobalSettingDumpService, AdvPatchDataDumpService, ParameterChangeService>();
  c.provide<MidiCCMappingService, GlobalSettingDumpService, AdvPatchDataDumpService, ParameterChangeService>();
  c.provide<RecorderModeService, GlobalSettingDumpService, ParameterChangeService>();
  // Stands above DeviceInitializationService in the graph, as AudioIfModeInterruptionService does;
  // the initialization therefore cannot take either of them.
  c.provide<FileTransferModeService, GlobalSettingDumpService, ParameterChangeService, DeviceInitializationService>();
  c.provide<AudioIfModeInterruptionService, GlobalSettingDumpService, ParameterChangeService,
            DeviceInitializationService>();
  c.provide<DialogYesNoService, ParameterChangeService>();
  c.provide<DeviceDateTimeService, ParameterChangeService, LocalClock>();
  c.provide<FactoryResetService, ParameterService, DeviceDateTimeService, DialogYesNoService>();
  // Backup and restore stand on the services above; they hold no state.
  c.provide<SnapshotService, DeviceInitializationService, ParameterService, SoundPadFileNameService,
            SoundPadAssignService, ParameterChangeService, AudioIfModeInterruptionService>();
  // Sounds from this computer put on the pads, through file transfer mode.
  if (platform.addFile != nullptr) {
    // The pointer itself is captured, not the Platform it came from. It is dereferenced when the
    // service is first fetched, so the object must still be alive then.
    c.provide<AddFileService>([addFile = platform.addFile](core::ServiceContainer& services) {
      // In the order the constructor takes them.
      auto& midi = services.get<MidiConnection>();
      // Each service is fetched in a statement of its own because C++ does not fix the order in
      // which function arguments are evaluated. With the fetches inside the make_unique call, the
      // services could be created in a different order.
      auto& devices = services.get<MidiDeviceService>();
      auto& initialization = services.get<DeviceInitializationService>();
      auto& fileTransfer = services.get<FileTransferModeService>();
      auto& sdCard = services.get<SdCardInfoService>();
      auto& fileNames = services.get<SoundPadFileNameService>();
      auto& assign = services.get<SoundPadAssignService>();
      return std::make_unique<AddFileService>(*addFile, midi, devices, initialization, fileTransfer, sdCard, fileNames,
                                              assign);
    });
  }
  // Undo and redo: the user's edits, sent back through the services above, whose
  // reports of the device's own values it follows.
  c.provide<EditHistoryService, DeviceInitializationService, FileTransferModeService, ParameterService,
            RecorderModeService, EfxParamService, AuxPrePostService, MidiCCMappingService, SoundPadMidiNoteService,
            FactoryResetService, SnapshotService>();
}

// The returned references are dropped: the fetches are made for their effect, and the container
// keeps the services. A service already created as part of an earlier one is not made again, so
// moving a line can change when others come into being. AddFileService is not fetched here and is
// created when first asked for.
void startServices(core::ServiceContainer& c) {
  c.get<DeviceInitializationService>();
  c.get<DeviceErrorService>();
  c.get<AudioIfModeInterruptionService>();
  // Also the first to need DialogYesNoService, which SoundPadAssignService and FactoryResetService
  // use later.
  c.get<SdCardTestService>();
  c.get<DeviceKeepAliveService>();
  c.get<AuxPrePostService>();
  c.get<EfxParamService>();
  c.get<FileTransferModeService>();
  c.get<RecorderModeService>();
  c.get<MidiCCMappingService>();
  c.get<SoundPadStateService>();
  c.get<SoundPadMidiNoteService>();
  c.get<SoundPadAssignService>();
  c.get<LinkCheckService>();
  // By now most of its list exists from the lines above; FactoryResetService and SnapshotService
  // are created here, as part of it.
  c.get<EditHistoryService>();
}

}  // namespace providers
