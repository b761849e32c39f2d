#pragma once

#include <cstddef>
#include <deque>
#include <optional>
#include <vector>

#include "providers/history/edit.h"

namespace providers {

// The undo and redo stacks of the user's edits, without the device: what undo and redo
// would send next, and what stays when the device changes a setting itself.
//
// - A change of the same setting as the last step, while that step is still open
//   (recorded less than kJoinWithin after its last change, and neither undone nor redone
//   since), joins it: a dial drag or a run of arrow-key steps is one step. A joined step
//   back at its first value is no step at all.
// - An edit that changes nothing is not recorded. A new step clears the redo side.
// - At most kLimit steps are kept; the oldest go first.
class EditHistory {
 public:
  static constexpr std::size_t kLimit = 100;
  static constexpr core::Duration kJoinWithin{1000};

  void record(Edit edit);
  // The step undone (now first on the redo side), or none when there is nothing to undo.
  std::optional<Edit> undo();
  // The step redone (now last on the undo side), or none.
  std::optional<Edit> redo();
  // Removes every step of `setting`, on both sides.
  void drop(const SettingId& setting);
  void clear();
  // Ends the last step: the next edit starts a step of its own.
  void close() { lastOpen_ = false; }

  const Edit* nextUndo() const { return undo_.empty() ? nullptr : &undo_.back(); }
  const Edit* nextRedo() const { return redo_.empty() ? nullptr : &redo_.back(); }
  bool has(const SettingId& setting) const;

 private:
  std::deque<Edit> undo_;   // oldest first
  std::vector<Edit> redo_;  // the next redo last
  bool lastOpen_ = false;
};

}  // namespace providers
