/*
 * Turns script text, or one typed line, into commands with times. parseScript() cuts the text into
 * lines, hands each to parseTimedLine() and carries a running time from line to line, which turns
 * relative times into times since the start. An empty result from parseTimedLine() alone does not
 * mean failure: the error text tells a skipped line from a bad one.
 */
#include "sim/control/script.h"

#include <algorithm>
#include <charconv>

namespace sim {
namespace {

std::string_view trim(std::string_view s) {
  // The \r counts as a blank so that files with CRLF line ends work.
  const auto first = s.find_first_not_of(" \t\r");
  if (first == std::string_view::npos) return {};
  const auto last = s.find_last_not_of(" \t\r");
  return s.substr(first, last - first + 1);
}

}  // namespace

std::optional<TimedCommand> parseTimedLine(std::string_view line, std::string& error) {
  line = trim(line);
  if (line.empty() || line.front() == '#') return std::nullopt;
  TimedCommand timed;
  if (line.front() == '@' || line.front() == '+') {
    timed.when = line.front() == '@' ? TimedCommand::When::at : TimedCommand::When::after;
    const auto end = line.find_first_of(" \t");
    // For "+250 release 0" `end` is 4, so this takes the 3 characters "250".
    const std::string_view number = line.substr(1, end == std::string_view::npos ? std::string_view::npos : end - 1);
    const auto [rest, ec] = std::from_chars(number.data(), number.data() + number.size(), timed.ms);
    if (ec != std::errc() || rest != number.data() + number.size() || number.empty() || timed.ms < 0) {
      error = "bad time \"" + std::string(line.substr(0, end)) + "\" (expected @<ms> or +<ms>)";
      return std::nullopt;
    }
    line = end == std::string_view::npos ? std::string_view{} : trim(line.substr(end));
  }
  timed.command = std::string(line);
  return timed;
}

std::optional<std::vector<ScheduledCommand>> parseScript(std::string_view text, std::string& error) {
  std::vector<ScheduledCommand> commands;
  Millis time = 0;
  int number = 0;
  while (!text.empty()) {
    const auto end = text.find('\n');
    const std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
    ++number;
    // Fresh for each line, because parseTimedLine() leaves it untouched unless the time is bad.
    std::string lineError;
    const auto timed = parseTimedLine(line, lineError);
    if (!lineError.empty()) {
      error = "line " + std::to_string(number) + ": " + lineError;
      return std::nullopt;
    }
    if (!timed) continue;
    if (timed->when == TimedCommand::When::at) time = std::max(time, timed->ms);
    if (timed->when == TimedCommand::When::after) time = laterBy(time, timed->ms);
    // A time on its own, such as "+500", has no command but still moves the time on for the lines
    // after it.
    if (!timed->command.empty()) commands.push_back({time, timed->command, number});
  }
  return commands;
}

}  // namespace sim
