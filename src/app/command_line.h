#pragma once

#include <span>
#include <string>
#include <string_view>

namespace app {

// What the editor's command line asks for. The editor has no settings of its own:
// only --version and --help are its words; anything else is left to Qt (-platform,
// -style, …), which reads the same arguments.
enum class CommandLineRequest { run, printVersion, printHelp };

CommandLineRequest commandLineRequest(std::span<char* const> args);

// The text of --help (--version's is product::versionText("mirel-editor")).
std::string helpText();

}  // namespace app
