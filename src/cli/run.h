#pragma once

#include "cli/command_line.h"

namespace cli {

// Runs one device command (not help or version) in a Qt Core application on the
// editor's plug-ins and services; returns the exit code once everything is torn down
// (the device's ports closed, the plug-ins unloaded). SIGINT and SIGTERM end it as
// cleanly.
int run(int argc, char** argv, const Options& options);

}  // namespace cli
