#pragma once

#include <optional>
#include <string>

#include "core/stream.h"
#include "core/subjects.h"
#include "models/parameter/global_setting_dump.h"
#include "providers/device/audio_if_mode_interruption_service.h"
#include "providers/device/device_initialization_service.h"
#include "providers/device/parameter/parameter_change_service.h"
#include "providers/device/parameter/parameter_service.h"
#include "providers/device/parameter/sound_pad_assign_service.h"
#include "providers/device/parameter/sound_pad_file_name_service.h"
#include "providers/snapshot/restore_plan.h"
#include "providers/snapshot/snapshot.h"

namespace providers {

struct CaptureResult {
  std::optional<Snapshot> snapshot;
  std::optional<std::string> error;  // for the user: why there is nothing to save
};

// How far a restore has come. `applied` steps of the plan, from its first, are
// acknowledged by the device; when `failure` is set, the next step was refused or not
// answered and nothing after it was sent.
struct RestoreProgress {
  int applied = 0;
  int total = 0;
  bool finished = false;               // the last value of the run
  std::optional<std::string> failure;  // for the user: what stopped the restore
  bool operator==(const RestoreProgress&) const = default;
};

// The snapshot of a device whose settings are `dump` and whose pads play `assigned`;
// an error when the dump does not have the layout of `model`.
CaptureResult snapshotOf(const parameter::GlobalSettingDump& dump, midi::DeviceType model, std::string firmware,
                         const AssignFileNameTable& assigned);

// Backup and restore of everything the editor can set on the device, built on the
// services that read and edit each setting: a snapshot is read as they read the
// device's state, and a restore sends each change through their acknowledged requests.
// Holds no state. Loop thread only.
class SnapshotService {
 public:
  SnapshotService(DeviceInitializationService& initialization, ParameterService& parameters,
                  SoundPadFileNameService& files, SoundPadAssignService& assign, ParameterChangeService& changes,
                  AudioIfModeInterruptionService& interruption);
  SnapshotService(const SnapshotService&) = delete;
  SnapshotService& operator=(const SnapshotService&) = delete;

  // A request: the device's state now. The settings are read from the device (its
  // global setting dump, which every service mirrors as well: some mirrors, like the MIDI
  // CC map, do not follow the device's own changes), the pads' files from their mirror,
  // which does. An error while no device is initialized, or when the device does not
  // answer.
  core::Stream<CaptureResult> capture();

  // A request: what restoring `stored` would change on the connected device, against
  // its state now (capture()); an error when there is no state to compare with or the
  // device is the other model.
  core::Stream<RestorePlanResult> plan(const Snapshot& stored);

  // A lazy run of the plan's steps, one after another, each sent as an acknowledged
  // request (settings, pad values, effects, aux send points and the MIDI CC map as
  // parameter changes, files through the pad assignment). Yields the progress after
  // each step; the first refusal, or a request that gets no answer, stops the run.
  // Then the device's settings are read again so every mirror shows what the device
  // holds, unless the audio interface mode was changed: the device then restarts its
  // USB audio interface (the editor is told, as when the user changes that mode) and
  // the next initialization reads them. The last value has `finished` set.
  core::Stream<RestoreProgress> restore(const RestorePlan& plan);

  // Each restore that changed something on the device (at least one step applied),
  // told when its last step has been answered.
  core::Stream<core::Unit> onRestored() const { return onRestored_.stream(); }

 private:
  core::Stream<bool> send(const RestoreStep& step);

  DeviceInitializationService& initialization_;
  ParameterService& parameters_;
  SoundPadFileNameService& files_;
  SoundPadAssignService& assign_;
  ParameterChangeService& changes_;
  AudioIfModeInterruptionService& interruption_;
  core::EventSubject<core::Unit> onRestored_;
};

}  // namespace providers
