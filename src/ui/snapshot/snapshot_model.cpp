/*
 * Turns a restore plan and its progress into the rows and sentences the user reads; every function
 * works from its arguments alone. differenceRows puts the plan's steps first, and
 * rowsDuringRestore depends on that, taking row i as step i. The notes are more than display text:
 * isWarningNote judges them by how they begin, so rewording one can change its meaning to callers.
 */
#include "ui/snapshot/snapshot_model.h"

#include <algorithm>
#include <variant>


namespace ui {
namespace {

std::string changes(std::size_t n) { return std::to_string(n) + (n == 1 ? " change" : " changes"); }

std::string listed(const std::vector<std::string>& items) {
  std::string text;
  for (std::size_t i = 0; i < items.size(); ++i) text += (i == 0 ? "" : ", ") + items[i];
  return text;
}

// Starts with a space because it is appended to a finished sentence; with nothing skipped it adds
// nothing.
std::string skippedText(const providers::RestorePlan& plan) {
  if (plan.skipped.empty()) return "";
  std::vector<std::string> items;
  for (const auto& s : plan.skipped) items.push_back(s.item + " (" + s.stored + ": " + s.reason + ")");
  return " Left as they are: " + listed(items) + ".";
}

}  // namespace

std::vector<DifferenceRow> differenceRows(const providers::RestorePlan& plan) {
  std::vector<DifferenceRow> rows;
  for (const auto& step : plan.steps) {
    // The note only describes the step; its place in the order comes from the plan.
    rows.push_back({step.item, step.current, step.stored,
                    step.restartsAudioInterface ? "sent last: the device restarts its USB audio" : ""});
  }
  for (const auto& skipped : plan.skipped) {
    rows.push_back({skipped.item, skipped.current, skipped.stored, "not sent: " + skipped.reason});
  }
  return rows;
}

// With 5 steps and 2 applied, rows 0 and 1 read "applied", row 2 "sending…" and rows 3 and 4
// "waiting". If it then fails, row 2 says the restore stopped there and the last two "not sent".
// Rows from `steps` on are skipped differences and keep their notes.
std::vector<DifferenceRow> rowsDuringRestore(std::vector<DifferenceRow> rows, std::size_t steps,
                                             const providers::RestoreProgress& progress) {
  steps = std::min(steps, rows.size());
  // A negative count becomes 0 before the cast, which would otherwise turn it into a huge number
  // and mark every step as applied.
  const auto applied = std::min(static_cast<std::size_t>(std::max(progress.applied, 0)), steps);
  for (std::size_t i = 0; i < steps; ++i) {
    DifferenceRow& row = rows[i];
    if (i < applied) {
      row.current = row.stored;
      row.note = "applied";
    } else if (!progress.finished) {
      row.note = i == applied ? "sending…" : "waiting";
    } else if (progress.failure) {
      row.note = i == applied ? "not applied: the restore stopped here" : "not sent";
    }
  }
  return rows;
}

// Searching backwards from position 0 can match only at the start, so this is a prefix test.
bool isWarningNote(const std::string& note) { return note.rfind("not ", 0) == 0; }

std::string differencesSummary(const providers::Snapshot& stored, const providers::RestorePlan& plan) {
  std::string text = "Snapshot of a " + std::string(providers::modelName(stored.model));
  if (!stored.firmware.empty()) text += ", firmware " + stored.firmware;
  text += ". ";
  if (plan.steps.empty()) {
    text += "Nothing can be sent to the device.";
  } else {
    text += changes(plan.steps.size()) + " will be sent" +
            " to the device, each confirmed by it.";
  }
  if (!plan.skipped.empty()) {
    text += " " + std::to_string(plan.skipped.size()) +
            (plan.skipped.size() == 1 ? " difference cannot be restored." : " differences cannot be restored.");
  }
  return text;
}

// The failure alone decides the wording, not the counts. A stop after 2 of 5 gives the failure's
// message, then "2 of 5 changes applied: " and the names of those two.
std::string restoreResultText(const providers::RestorePlan& plan, const providers::RestoreProgress& progress) {
  const auto total = plan.steps.size();
  const auto applied = static_cast<std::size_t>(std::max(progress.applied, 0));
  std::vector<std::string> done;
  for (std::size_t i = 0; i < applied && i < total; ++i) done.push_back(plan.steps[i].item);
  std::string text;
  if (!progress.failure) {
    text = total == 1 ? "The change was applied." : "All " + changes(total) + " were applied.";
    return text + skippedText(plan);
  }
  text = *progress.failure + " " + std::to_string(applied) + " of " + changes(total) + " applied";
  text += done.empty() ? "" : ": " + listed(done);
  text += ". Nothing after it was sent.";
  return text + skippedText(plan);
}

std::string restoreResultTitle(const providers::RestoreProgress& progress) {
  return progress.failure ? "Restore Stopped" : "Restore Complete";
}

std::string proposedFileName(midi::DeviceType model) { return std::string(providers::modelName(model)) + " snapshot.json"; }

}  // namespace ui
