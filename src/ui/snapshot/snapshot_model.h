#pragma once

#include <string>
#include <vector>

#include "providers/snapshot/restore_plan.h"
#include "providers/snapshot/snapshot.h"
#include "providers/snapshot/snapshot_service.h"

namespace ui {

// One line of the differences view: the setting, the device's value now, the
// snapshot's, and a note where the difference is not sent.
struct DifferenceRow {
  std::string item;
  std::string current;
  std::string stored;
  std::string note;
  bool operator==(const DifferenceRow&) const = default;
};

// Every difference of `plan`: the changes in the order they are sent, then the ones
// left as they are, each with its reason. The values are the plan's texts, which name
// them as the panels do (an option's label, a pad's level in dB, a MIDI note by its
// name).
std::vector<DifferenceRow> differenceRows(const providers::RestorePlan& plan);

// The differences view while a restore runs and after it: a change the device confirmed
// shows the snapshot's value as the device's, the one being sent says so, and when the
// restore stopped, the change it stopped at and those after it say that they were not
// applied. `rows` are differenceRows() of the plan `progress` runs, its `steps` changes first.
std::vector<DifferenceRow> rowsDuringRestore(std::vector<DifferenceRow> rows, std::size_t steps,
                                             const providers::RestoreProgress& progress);

// Whether a row's note warns the user (a change not sent or not applied).
bool isWarningNote(const std::string& note);

// The line above the differences: which snapshot, of which device, and what Apply does
// ("Snapshot of a Mirel, firmware 1.11. 3 changes will be sent to the device.").
std::string differencesSummary(const providers::Snapshot& stored, const providers::RestorePlan& plan);

// What a finished restore did, for the user: how many changes were applied and which,
// what stopped it, and what was left as it was.
std::string restoreResultText(const providers::RestorePlan& plan, const providers::RestoreProgress& progress);
// The result's title: "Restore Complete" or "Restore Stopped".
std::string restoreResultTitle(const providers::RestoreProgress& progress);

// The file name a backup proposes: "<Model> snapshot.json".
std::string proposedFileName(midi::DeviceType model);

}  // namespace ui
