#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/scheduler.h"

namespace cli {

// What mirel-cli's exit code says; scripts can trust it.
enum ExitCode : int {
  kExitDone = 0,
  kExitUsage = 2,         // unknown command or option, wrong arguments, unknown key, invalid value
  kExitNoDevice = 3,      // no device found, or not initialized within --timeout
  kExitDeviceFailed = 4,  // the device refused a change, did not answer, or went away
  kExitFileFailed = 5,    // a file could not be read or written, or is no usable snapshot
  kExitInterrupted = 130, // Ctrl-C (SIGINT) or SIGTERM ended a command before it was done
};

enum class Command { ports, info, get, set, backup, restore, addFile, monitor, help, version };

struct Options {
  Command command = Command::help;
  std::vector<std::string> arguments;  // the command's own: KEY, VALUE, FILE
  bool json = false;
  bool force = false;   // backup: replace an existing file
  bool dryRun = false;  // restore: show the differences only
  bool replace = false; // add-file: replace a file of that name in the pad's folder
  core::Duration timeout{kDefaultTimeout};
  std::string logFile;  // where the developer log goes; empty: nowhere
  static constexpr core::Duration kDefaultTimeout{10'000};
};

struct ParsedCommandLine {
  std::optional<Options> options;  // none when `error` says why
  std::string error;               // one sentence for the user
};

// mirel-cli's arguments (args[0] is the program): one command with its arguments, and
// options anywhere (--json, --timeout SECONDS, --force, --dry-run, --replace, --log FILE,
// --help, --version).
// "--" ends the options. An option a command does not take is an error.
ParsedCommandLine parseCommandLine(std::span<char* const> args);

// The text of --help: every command, option and exit code.
std::string helpText();

}  // namespace cli
