/*
 * Parses the arguments, answers help, version and usage errors itself, and hands every other
 * command to cli::run with both the raw arguments and the parsed options.
 */
#include <cstdio>
#include <span>

#include "cli/command_line.h"
#include "cli/run.h"
#include "product/product.h"

int main(int argc, char** argv) {
  const cli::ParsedCommandLine parsed =
      cli::parseCommandLine(std::span<char* const>(argv, static_cast<std::size_t>(argc)));
  // No options means a parse error; no command has run yet.
  if (!parsed.options) {
    std::fputs(("mirel-cli: " + parsed.error + "\nTry \"mirel-cli --help\".\n").c_str(), stderr);
    return cli::kExitUsage;
  }
  switch (parsed.options->command) {
    case cli::Command::version:
      std::fputs(product::versionText("mirel-cli").c_str(), stdout);
      return cli::kExitDone;
    case cli::Command::help:
      std::fputs(cli::helpText().c_str(), stdout);
      return cli::kExitDone;
    default:
      break;
  }
  return cli::run(argc, argv, *parsed.options);
}
