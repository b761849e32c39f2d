#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sim/device/timeline.h"

namespace sim {

// A command line with its time. A line may start with a time:
//   @1500 press 0     at 1500 ms after the simulator started
//   +250 release 0    250 ms after the line before (from standard input: after now)
//   status            together with the line before (from standard input: now)
struct TimedCommand {
  enum class When { withPrevious, at, after };
  When when = When::withPrevious;
  Millis ms = 0;
  std::string command;
};

// The line's time and command; none for a blank line or a # comment, and none with
// `error` set for a time that is not a number.
std::optional<TimedCommand> parseTimedLine(std::string_view line, std::string& error);

struct ScheduledCommand {
  Millis at;  // ms after the simulator started
  std::string command;
  int line;   // 1-based, for messages
};

// A script's commands with their times resolved, in file order (times never go
// back: a line "@100" after one at 500 runs at 500). On a bad line: none, `error`
// naming the line.
std::optional<std::vector<ScheduledCommand>> parseScript(std::string_view text, std::string& error);

}  // namespace sim
