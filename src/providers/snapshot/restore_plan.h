#pragma once

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "models/midi/file_name.h"
#include "models/parameter/parameter_change.h"
#include "providers/device/parameter/sound_pad_file_name_service.h"
#include "providers/snapshot/snapshot.h"

namespace providers {

// Assigning a file to a pad: the file as the device listed it, sent back unchanged.
struct PadFileAssignment {
  int pad;
  midi::FileName file;
  bool operator==(const PadFileAssignment&) const = default;
};

// One change a restore sends: what it changes, as the user reads it, and how.
struct RestoreStep {
  std::string item;     // "Battery type", "Pad 2 level", …
  std::string current;  // the device's value now, as shown
  std::string stored;   // the snapshot's value, as shown
  std::variant<parameter::ParameterChange, PadFileAssignment> action;
  // The device restarts its USB audio interface after this change (the connection ends).
  bool restartsAudioInterface = false;
};

// A difference a restore cannot send, and why.
struct SkippedItem {
  std::string item;
  std::string current;
  std::string stored;
  std::string reason;
};

struct RestorePlan {
  std::vector<RestoreStep> steps;    // in the order they are sent
  std::vector<SkippedItem> skipped;  // differences left as they are
  bool empty() const { return steps.empty() && skipped.empty(); }
};

struct RestorePlanResult {
  std::optional<RestorePlan> plan;
  std::optional<std::string> error;  // the snapshot cannot go to this device at all
};

// What a restore of `stored` must change on a device whose state is `current`: one step
// per differing setting, pad value, effect parameter and aux send point, one for the
// whole MIDI CC map. A pad's file is found by its name in the pad's list on the card
// (`cardFiles`); a name the card does not have is skipped, never guessed. A snapshot of
// the other model is refused as a whole.
RestorePlanResult planRestore(const Snapshot& current, const Snapshot& stored, const FileNameTable& cardFiles);

}  // namespace providers
