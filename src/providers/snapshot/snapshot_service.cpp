/*
 * Turns a device's settings into a snapshot and plays a restore plan back to the device. capture()
 * waits for one settings dump and passes it to snapshotOf() with the model, firmware and assigned
 * files; plan() runs capture() again and compares the result with the stored snapshot. restore()
 * sends the plan's steps strictly one at a time through send(), and the steps of a run share one
 * progress record. Failures travel as values in the results, so a caller gets a message for the
 * user.
 */
#include "providers/snapshot/snapshot_service.h"

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

#include "core/log.h"
#include "providers/device/parameter/midi/midi_message_service.h"
#include "providers/snapshot/snapshot.h"

namespace providers {

using parameter::ParameterType;

CaptureResult snapshotOf(const parameter::GlobalSettingDump& dump, midi::DeviceType model, std::string firmware,
                         const AssignFileNameTable& assigned) {
  Snapshot s;
  s.model = model;
  s.firmware = std::move(firmware);
  const bool isMax = model == midi::DeviceType::mirelMax;
  const auto channels = static_cast<std::size_t>(model.channelCount());
  // Checked before anything is copied: the CC list must have the model's length and each aux row
  // one entry per channel.
  const bool fits = static_cast<int>(dump.midiCcNumbers().size()) == model.midiCcNumberCount() &&
                    std::all_of(dump.auxPrePost().begin(), dump.auxPrePost().end(),
                                [&](const std::vector<int>& row) { return row.size() == channels; });
  if (!fits) return {std::nullopt, "The device's settings do not have the layout of a " + std::string(modelName(model)) + "."};
  for (const auto& setting : snapshotSettings()) {
    if (setting.mirelMaxOnly && !isMax) continue;
    // A setting the dump lacks is stored as 0, so the key is present for the model either way.
    s.settings[std::string(setting.key)] = dump.setting(setting.type).value_or(0);
  }
  if (isMax) {
    for (int ch = 0; ch < kSnapshotClockChannelCount; ++ch) {
      s.midiClockSyncEnable.push_back(dump.setting(ParameterType::midiClockSyncEnable, ch).value_or(0));
    }
  }
  s.midiCcNumbers = dump.midiCcNumbers();
  s.efxParams = dump.efxParams();
  for (const auto& row : dump.auxPrePost()) {
    std::vector<int> codes;
    // As the aux send point service reads them: a code without a meaning is pre.
    for (int code : row) codes.push_back(code == 1 ? 1 : 0);
    s.auxPrePost.push_back(std::move(codes));
  }
  for (int pad = 0; pad < kSnapshotPadCount; ++pad) {
    const auto index = static_cast<std::size_t>(pad);
    SnapshotPad& p = s.pads[index];
    p.playMode = dump.setting(ParameterType::soundPadPlayMode, pad).value_or(0);
    p.level = dump.setting(ParameterType::soundPadLevel, pad).value_or(0);
    const auto& note = dump.soundPadMidiNotes()[index];
    // An unmapped pad keeps no note, which differs from being mapped to note 0.
    if (note.notMapped() == 0) p.midiNote = note.midiNote();
    // A pad missing from the table and a pad with the empty file name both end up without a file.
    if (const auto file = assigned.find(pad); file != assigned.end() && !(file->second == midi::FileName::empty())) {
      p.file = file->second.name();
    }
  }
  return {std::move(s), std::nullopt};
}

SnapshotService::SnapshotService(DeviceInitializationService& initialization, ParameterService& parameters,
                                 SoundPadFileNameService& files, SoundPadAssignService& assign,
                                 ParameterChangeService& changes, AudioIfModeInterruptionService& interruption)
    : initialization_(initialization),
      parameters_(parameters),
      files_(files),
      assign_(assign),
      changes_(changes),
      interruption_(interruption) {}

core::Stream<CaptureResult> SnapshotService::capture() {
  // Deferred, so the connection is checked at each subscription, not when capture() is called.
  return core::defer([this]() -> core::Stream<CaptureResult> {
    if (!initialization_.isInitialized().value()) return core::just(CaptureResult{std::nullopt, "No device is connected."});
    return parameters_.fetchGlobalSettingDump()
        .first()
        .map([this](const parameter::GlobalSettingDump& dump) {
          // Model, firmware and file names are read when the dump arrives, not when it is
          // requested.
          return snapshotOf(dump, initialization_.deviceType().value(),
                            initialization_.deviceVersion().value().value_or(""), files_.assignFileNames().value());
        })
        .catchError([](const core::Error& e) {
          core::log("Reading the device's settings failed: " + e.message);
          return core::just(CaptureResult{std::nullopt, "The device did not send its settings."});
        });
  });
}

core::Stream<RestorePlanResult> SnapshotService::plan(const Snapshot& stored) {
  // `stored` is copied into the closure because the comparison runs after plan() has returned.
  return capture().map([this, stored](const CaptureResult& current) {
    if (!current.snapshot) return RestorePlanResult{std::nullopt, current.error};
    return planRestore(*current.snapshot, stored, files_.fileNames().value());
  });
}

core::Stream<bool> SnapshotService::send(const RestoreStep& step) {
  if (const auto* assignment = std::get_if<PadFileAssignment>(&step.action)) {
    return assign_.assignFileName(assignment->pad, assignment->file);
  }
  // A step without a file assignment must hold a ParameterChange, as std::get throws otherwise.
  return changes_.sendRequest(std::get<parameter::ParameterChange>(step.action));
}

core::Stream<RestoreProgress> SnapshotService::restore(const RestorePlan& plan) {
  // The steps are copied once and shared, so the caller's plan may go before the run ends.
  auto steps = std::make_shared<const std::vector<RestoreStep>>(plan.steps);
  return core::defer([this, steps] {
    struct Run {
      RestoreProgress progress;
      bool restarted = false;
    };
    // Created per subscription, so running the same stream again starts from zero.
    auto run = std::make_shared<Run>();
    const int total = static_cast<int>(steps->size());
    run->progress.total = total;
    // One index past the last step reads the settings back (or lets the restart do it).
    return core::range(0, total + 1).concatMap([this, steps, run, total](int i) -> core::Stream<RestoreProgress> {
      if (i == total) {
        // Also told after a run that stopped halfway, since the steps before the failure did
        // change the device. It comes before the settings are read back.
        if (run->progress.applied > 0) onRestored_.add(core::Unit{});
        auto finished = [run] {
          run->progress.finished = true;
          return run->progress;
        };
        if (run->restarted) {
          interruption_.interrupt();
          return core::just(finished());
        }
        return parameters_.fetchGlobalSettingDump()
            .first()
            .map([finished](const parameter::GlobalSettingDump&) { return finished(); })
            .catchError([finished](const core::Error& e) {
              // A failed read-back is only logged: the run still finishes, and `failure` keeps
              // telling about the steps alone.
              core::log("Reading the settings after a restore failed: " + e.message);
              return core::just(finished());
            });
      }
      // After a failure the remaining steps yield nothing, but the last index still runs. With 3
      // steps and the second refused, index 2 is skipped and index 3 finishes with `applied` 1.
      if (run->progress.failure) return core::Stream<RestoreProgress>::empty();
      const RestoreStep& step = (*steps)[static_cast<std::size_t>(i)];
      return send(step)
          .first()
          .map([run, item = step.item, restarts = step.restartsAudioInterface](bool acknowledged) {
            if (acknowledged) {
              ++run->progress.applied;
              // Once set it stays set, and only an acknowledged step can set it.
              run->restarted = run->restarted || restarts;
            } else {
              run->progress.failure = "The device refused " + item + ".";
            }
            return run->progress;
          })
          .catchError([run, item = step.item](const core::Error& e) {
            // The error becomes a progress value here; left as an error it would end the stream
            // before the closing index.
            run->progress.failure = e.as<ConnectionEndedError>()
                                        ? "The connection to the device ended while sending " + item + "."
                                        : "The device did not answer the change of " + item + ".";
            core::log("Restoring " + item + " failed: " + e.message);
            return core::just(run->progress);
          });
    });
  });
}

}  // namespace providers
