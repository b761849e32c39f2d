#pragma once

#include <string>
#include <string_view>

#include "sim/device/device.h"
#include "sim/responder/responder.h"

namespace sim {

struct CommandResult {
  bool ok;
  std::string text;   // what to tell the user (may be empty)
  bool quit = false;  // the user asked to stop the simulator
};

// The commands of mirel-sim (standard input and --script): act on the device as its
// own controls would (the device then reports to the editor), unplug it, and make it
// misbehave. Runs on the thread that drives the device.
class CommandInterpreter {
 public:
  // `device` and `responder` must outlive the interpreter.
  CommandInterpreter(Device& device, Responder& responder)
      : device_(device), responder_(responder), startFirmware_(device.firmware()) {}

  // One command line; # starts a comment, and a blank line does nothing.
  CommandResult execute(std::string_view line);

  // The command reference, as printed by "help" and mirel-sim --help.
  static std::string_view reference();

 private:
  Device& device_;
  Responder& responder_;
  std::string startFirmware_;  // what "fault off" gives back after "firmware"
};

}  // namespace sim
