#pragma once

#include <cstddef>
#include <ostream>
#include <span>
#include <string>
#include <vector>

#include "sim/control/command_interpreter.h"
#include "sim/control/script.h"
#include "sim/responder/responder.h"

namespace sim {

// When mirel-sim's commands run, on the device's clock: the script's lines at their
// times, typed lines at once or, with a time, later. A command due at 1000 ms runs
// with the device's clock at 1000 ms, however late the caller comes, and in order
// with what the device does on its own meanwhile (a pad that stops, a test's step).
// The caller owns the real clock and the I/O: it moves time on with advanceTo() and
// passes on what the ports and standard input bring.
class CommandScheduler {
 public:
  // Everything must outlive the scheduler. What the commands say goes to `out`.
  CommandScheduler(Responder& responder, CommandInterpreter& commands, std::ostream& out)
      : responder_(responder), commands_(commands), out_(out) {}

  void setScript(std::vector<ScheduledCommand> script);

  // Runs every command due by `now` at its own time, then brings the device to `now`.
  // False once a command asked the simulator to stop (nothing after it runs).
  bool advanceTo(Millis now);

  // A line typed on standard input: "press 0" runs now, "+300 press 0" 300 ms from now,
  // "@5000 press 0" at 5000 ms (at once when that has passed). False when it stopped
  // the simulator.
  bool typed(const std::string& line);

  // A block from the editor, at the device's present time.
  void received(std::span<const int> block) { responder_.receive(block); }

  // When the caller must call advanceTo() next at the latest: the first command or
  // device event due, and never later than `idle` from now (so the device's clock
  // keeps level with the real one when nothing happens).
  Millis nextWake(Millis idle = 500) const;

  bool stopped() const { return stopped_; }

 private:
  // The first of the script's next line and the typed lines kept for later.
  const ScheduledCommand* nextCommand() const;
  void run(const std::string& command, bool announce);

  Responder& responder_;
  CommandInterpreter& commands_;
  std::ostream& out_;
  std::vector<ScheduledCommand> script_;
  std::size_t nextScriptLine_ = 0;
  std::vector<ScheduledCommand> typedLater_;  // in the order typed
  bool stopped_ = false;
};

}  // namespace sim
