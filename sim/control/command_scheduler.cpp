/*
 * Runs script lines and typed lines at their times, moving the responder's clock forward as it
 * goes. Waiting commands sit in two lists, from which nextCommand picks the earliest; advanceTo
 * brings the responder to that time before the command runs, and nextWake tells the caller when to
 * come back. After a quit, advanceTo and typed return false.
 */
#include "sim/control/command_scheduler.h"

#include <algorithm>
#include <utility>

namespace sim {

void CommandScheduler::setScript(std::vector<ScheduledCommand> script) {
  script_ = std::move(script);
  nextScriptLine_ = 0;
}

// Looks only at the script's next line, so the script must be sorted by time. The pointer is into
// one of the lists and is good only until that list changes.
const ScheduledCommand* CommandScheduler::nextCommand() const {
  const ScheduledCommand* next = nextScriptLine_ < script_.size() ? &script_[nextScriptLine_] : nullptr;
  // Ties go to the script, then to the line typed first.
  for (const auto& later : typedLater_)
    if (!next || later.at < next->at) next = &later;
  return next;
}

bool CommandScheduler::advanceTo(Millis now) {
  while (!stopped_) {
    const ScheduledCommand* next = nextCommand();
    if (!next || next->at > now) break;
    // A time already past, such as a typed @100 at 500 ms, runs at 500: the clock is not turned
    // back.
    responder_.advanceTo(std::max(next->at, responder_.now()));
    // Copied because the erase below destroys the entry that next points to.
    const std::string command = next->command;
    if (nextScriptLine_ < script_.size() && next == &script_[nextScriptLine_]) {
      ++nextScriptLine_;
    } else {
      typedLater_.erase(typedLater_.begin() + (next - typedLater_.data()));
    }
    run(command, true);
  }
  if (!stopped_ && now > responder_.now()) responder_.advanceTo(now);
  return !stopped_;
}

bool CommandScheduler::typed(const std::string& line) {
  if (stopped_) return false;
  std::string error;
  const auto timed = parseTimedLine(line, error);
  if (!error.empty()) {
    out_ << "error: " << error << std::endl;
    return true;
  }
  if (!timed) return true;  // blank or a comment
  switch (timed->when) {
    case TimedCommand::When::withPrevious:
      run(timed->command, false);
      break;
    case TimedCommand::When::at:
      typedLater_.push_back({timed->ms, timed->command, 0});
      break;
    case TimedCommand::When::after:
      typedLater_.push_back({laterBy(responder_.now(), timed->ms), timed->command, 0});
      break;
  }
  return !stopped_;
}

Millis CommandScheduler::nextWake(Millis idle) const {
  const Millis now = responder_.now();
  Millis next = now + idle;
  if (const auto due = responder_.nextDue()) next = std::min(next, *due);
  if (const ScheduledCommand* command = nextCommand()) next = std::min(next, command->at);
  return std::max(next, now);
}

// A command that ran at its time is announced with it, so the output reads as a log.
void CommandScheduler::run(const std::string& command, bool announce) {
  const CommandResult result = commands_.execute(command);
  if (announce) out_ << "[" << responder_.now() << " ms] " << command << ": ";
  if (!result.ok) out_ << "error: ";
  if (!result.text.empty() || announce) out_ << result.text << "\n";
  out_.flush();
  if (result.quit) stopped_ = true;
}

}  // namespace sim
