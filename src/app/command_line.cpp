/*
 * Decides from the arguments whether to print the version, print the help or run the editor, and
 * supplies the help text. The first recognised argument wins, and unknown ones are passed over.
 */
#include "app/command_line.h"

namespace app {

CommandLineRequest commandLineRequest(std::span<char* const> args) {
  // Index 0 is the program's name.
  for (std::size_t i = 1; i < args.size(); ++i) {
    // A string_view must not be built from the null that ends argv.
    if (args[i] == nullptr) break;
    const std::string_view arg(args[i]);
    if (arg == "--version" || arg == "-v") return CommandLineRequest::printVersion;
    if (arg == "--help" || arg == "-h") return CommandLineRequest::printHelp;
  }
  return CommandLineRequest::run;
}

std::string helpText() {
  return "Usage: mirel-editor [--version] [--help]\n"
         "\n"
         "The editor for the Mirel and MirelMax recorder/mixers. It finds the device on\n"
         "its USB MIDI ports (on Linux through JACK or the ALSA sequencer; PipeWire serves\n"
         "JACK clients too), identifies it and shows and edits its settings. Plug the\n"
         "device in, or run the device simulator mirel-sim. The editor keeps no settings\n"
         "of its own.\n"
         "\n"
         "  --version, -v   print the version and exit\n"
         "  --help, -h      print this text and exit\n";
}

}  // namespace app
