/*
 * Moves steps between two stacks: recording pushes onto the undo side, and undoing or redoing
 * carries the newest step across and hands back a copy. A single flag says whether the next edit
 * may still merge into the last step. Recording raises it; undoing, redoing, dropping and clearing
 * lower it.
 */
#include "providers/history/edit_history.h"

#include <algorithm>

namespace providers {

void EditHistory::record(Edit edit) {
  if (edit.before == edit.after) return;
  redo_.clear();
  if (lastOpen_ && !undo_.empty()) {
    Edit& last = undo_.back();
    // The gap runs from the step's latest change, not its first: edits at 0, 900 and 1800 leave
    // gaps of 900, under 1000, and stay one step.
    if (last.setting == edit.setting && edit.at - last.at < kJoinWithin) {
      last.after = std::move(edit.after);
      last.at = edit.at;
      last.name = std::move(edit.name);
      if (last.before == last.after) {
        undo_.pop_back();
        lastOpen_ = false;
      }
      return;
    }
  }
  undo_.push_back(std::move(edit));
  if (undo_.size() > kLimit) undo_.pop_front();
  lastOpen_ = true;
}

std::optional<Edit> EditHistory::undo() {
  lastOpen_ = false;
  if (undo_.empty()) return std::nullopt;
  redo_.push_back(std::move(undo_.back()));
  undo_.pop_back();
  return redo_.back();
}

std::optional<Edit> EditHistory::redo() {
  lastOpen_ = false;
  if (redo_.empty()) return std::nullopt;
  undo_.push_back(std::move(redo_.back()));
  redo_.pop_back();
  return undo_.back();
}

void EditHistory::drop(const SettingId& setting) {
  const auto same = [&](const Edit& e) { return e.setting == setting; };
  lastOpen_ = false;
  std::erase_if(undo_, same);
  std::erase_if(redo_, same);
}

void EditHistory::clear() {
  undo_.clear();
  redo_.clear();
  lastOpen_ = false;
}

bool EditHistory::has(const SettingId& setting) const {
  const auto same = [&](const Edit& e) { return e.setting == setting; };
  return std::ranges::any_of(undo_, same) || std::ranges::any_of(redo_, same);
}

}  // namespace providers
