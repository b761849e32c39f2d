/*
 * Turns the program's arguments into checked Options or one error sentence, and builds the text of
 * --help. parseCommandLine walks the arguments once: options are taken wherever they stand, the
 * first plain word picks a row of the command table, and later plain words become that command's
 * arguments. What depends on the command, such as argument counts and which options fit, is
 * checked after the walk, because an option may stand before its command. helpText puts fixed text
 * around key ranges generated from the setting table, so those ranges follow the table.
 */
#include "cli/command_line.h"

#include <array>
#include <charconv>
#include <cmath>
#include <utility>
#include <vector>

#include "models/parameter/setting_table.h"

namespace cli {
namespace {

// A command as the user types it: its name, how many arguments it takes, its usage line.
struct CommandForm {
  std::string_view name;
  Command command;
  // Both bounds are inclusive and count the plain words after the command; options are not
  // counted, so "backup FILE --force" has one argument.
  std::size_t minArguments;
  std::size_t maxArguments;
  std::string_view usage;
};

// Help and version have no row: they are reached through options, so the plain word "help" is an
// unknown command.
constexpr std::array<CommandForm, 8> kCommands{{
    {"ports", Command::ports, 0, 0, "ports"},
    {"info", Command::info, 0, 0, "info"},
    {"get", Command::get, 0, 1, "get [KEY]"},
    {"set", Command::set, 2, 2, "set KEY VALUE"},
    {"backup", Command::backup, 1, 1, "backup FILE [--force]"},
    {"restore", Command::restore, 1, 1, "restore FILE [--dry-run]"},
    {"add-file", Command::addFile, 2, 2, "add-file PAD FILE [--replace]"},
    {"monitor", Command::monitor, 0, 0, "monitor"},
}};

// The longest a user may ask to wait for the device: an hour.
constexpr double kMaxTimeoutSeconds = 3600;

// Reads a decimal number of seconds and returns it in whole milliseconds: "2.5" gives 2500. Text
// that is no number, or a value outside the range, gives nullopt, and the caller words the error.
std::optional<core::Duration> seconds(std::string_view text) {
  double value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // from_chars stops at the first character it cannot use, so the text counts only if it was read
  // to the end: "10s" reads 10 but is refused for the "s".
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  // from_chars also accepts "nan" and "inf". Negating the comparison refuses NaN, which value <= 0
  // would let through; infinity fails the upper limit.
  if (!(value > 0) || value > kMaxTimeoutSeconds) return std::nullopt;
  return core::Duration{static_cast<std::int64_t>(std::lround(value * 1000))};
}

ParsedCommandLine failure(std::string error) { return {std::nullopt, std::move(error)}; }

// One entry of the help's table: the term in the first column, the words after it
// wrapped at the right margin, each line after the first indented to the second column.
std::string helpEntry(std::string_view term, const std::vector<std::string>& words) {
  constexpr std::size_t kColumn = 24;
  constexpr std::size_t kWidth = 86;
  std::string text = "  " + std::string(term);
  // The term may have at most 22 characters: with the two leading spaces, a longer one makes the
  // unsigned subtraction wrap to a huge count. "both models" takes 13 columns and gets 11 spaces.
  text.append(kColumn - text.size(), ' ');
  std::size_t lineStart = 0;
  bool first = true;
  for (const std::string& word : words) {
    // The 1 is the space before the word. A line of 80 characters still takes a word of 5 (86 in
    // all), while one of 6 goes to the next line. The first word stays beside the term whatever
    // its length.
    if (!first && text.size() - lineStart + 1 + word.size() > kWidth) {
      text += "\n";
      lineStart = text.size();
      text.append(kColumn, ' ');
    } else if (!first) {
      text += ' ';
    }
    text += word;
    first = false;
  }
  return text + "\n";
}

// The snapshot's settings of one value as "key min-max,", the model's only; a value
// whose meaning the key does not tell is said after it.
std::vector<std::string> settingWords(bool mirelMaxOnly) {
  std::vector<std::string> words;
  for (const parameter::SettingDefinition& setting : parameter::settingTable()) {
    // The equality drops the other group: false keeps the settings with onMirel set, true those
    // without it.
    if (!setting.inSnapshot || setting.onMirel == mirelMaxOnly) continue;
    // The comma is added when another setting follows, so it also lands after a note, as in "(0:
    // on),", and the last setting ends without one.
    if (!words.empty()) words.back() += ',';
    words.push_back(std::string(setting.type.name()));
    words.push_back(std::to_string(setting.min) + "-" + std::to_string(setting.max));
    const parameter::SettingOption* zero = parameter::pickedOption(setting, 0);
    if (setting.coding == parameter::ValueCoding::flag && zero && zero->label == "On") {
      words.emplace_back("(0: on)");
    }
    if (setting.restartsAudioInterface) {
      for (const char* word : {"(the", "device", "then", "restarts", "its", "USB", "audio", "interface)"})
        words.emplace_back(word);
    }
  }
  return words;
}

}  // namespace

ParsedCommandLine parseCommandLine(std::span<char* const> args) {
  Options options;
  std::optional<CommandForm> command;
  bool help = false;
  bool version = false;
  bool optionsEnded = false;
  for (std::size_t i = 1; i < args.size() && args[i] != nullptr; ++i) {
    const std::string_view arg(args[i]);
    // A lone "-" is a plain word. So is anything after "--", which is how a value with a leading
    // minus gets through: "set KEY -- -5".
    if (!optionsEnded && arg.size() > 1 && arg.front() == '-') {
      if (arg == "--") {
        optionsEnded = true;
      } else if (arg == "--json") {
        options.json = true;
      } else if (arg == "--force") {
        options.force = true;
      } else if (arg == "--dry-run") {
        options.dryRun = true;
      } else if (arg == "--replace") {
        options.replace = true;
      } else if (arg == "--help" || arg == "-h") {
        // Noted here and acted on after the walk, so a mistake further on is still reported
        // instead of the help.
        help = true;
      } else if (arg == "--version" || arg == "-v") {
        version = true;
      } else if (arg == "--log") {
        if (i + 1 >= args.size() || args[i + 1] == nullptr) return failure("--log needs a file name.");
        // The next argument is taken whatever it looks like: "--log --json" logs to a file named
        // "--json".
        options.logFile = args[++i];
      } else if (arg == "--timeout" || arg.starts_with("--timeout=")) {
        std::string_view value;
        if (arg == "--timeout") {
          if (i + 1 >= args.size() || args[i + 1] == nullptr) return failure("--timeout needs a number of seconds.");
          value = args[++i];
        } else {
          value = arg.substr(std::string_view("--timeout=").size());
        }
        const auto timeout = seconds(value);
        if (!timeout) return failure("--timeout takes a number of seconds above 0 and up to 3600, not \"" +
                                     std::string(value) + "\".");
        options.timeout = *timeout;
      } else {
        return failure("Unknown option \"" + std::string(arg) + "\".");
      }
      continue;
    }
    if (!command) {
      for (const CommandForm& form : kCommands) {
        if (form.name == arg) command = form;
      }
      if (!command) return failure("Unknown command \"" + std::string(arg) + "\".");
      continue;
    }
    options.arguments.emplace_back(arg);
  }

  // Both come before the checks on the command, so "mirel-cli --help" needs none; with both given,
  // help wins.
  if (help) {
    options.command = Command::help;
    return {options, {}};
  }
  if (version) {
    options.command = Command::version;
    return {options, {}};
  }
  if (!command) return failure("No command given.");
  options.command = command->command;
  const std::size_t count = options.arguments.size();
  if (count < command->minArguments || count > command->maxArguments) {
    return failure("Usage: mirel-cli " + std::string(command->usage) + ".");
  }
  // An option of another command is refused rather than ignored; --json, --timeout and --log pass
  // here with every command.
  if (options.force && options.command != Command::backup) return failure("--force is for backup only.");
  if (options.dryRun && options.command != Command::restore) return failure("--dry-run is for restore only.");
  if (options.replace && options.command != Command::addFile) return failure("--replace is for add-file only.");
  return {options, {}};
}

std::string helpText() {
  std::vector<std::string> maxWords = settingWords(true);
  // The hand-written words below follow the last generated setting, which settingWords leaves
  // without a comma. back() needs a word to exist, so the table must hold at least one snapshot
  // setting that is not on the Mirel.
  maxWords.back() += ',';
  for (const char* word : {"midiClockSyncEnable.1", "to", ".4", "0-1"}) maxWords.emplace_back(word);
  // The literals are printed as they stand, with their second column at 24 like helpEntry's
  // kColumn. The default time-out, the commands and the exit codes are typed out here, so a change
  // to kDefaultTimeout, kCommands or ExitCode has to be made in this text too.
  return std::string(R"(Usage: mirel-cli [--json] [--timeout SECONDS] COMMAND [ARGUMENTS]

The Mirel Editor's services without a window: finds the Mirel or MirelMax on its USB
MIDI ports (on Linux through JACK or the ALSA sequencer), waits until it is ready, does
one thing and ends, leaving the device as it was.

Commands:
  ports                 the computer's MIDI ports, both directions, and which pair is
                        the device's
  info                  the device: model, firmware, ports, SD card
  get [KEY]             every setting, or the one named KEY, with its label
  set KEY VALUE         changes one setting and waits until the device acknowledges it
  backup FILE [--force]
                        saves every setting to a snapshot file (the editor's format);
                        an existing FILE is replaced only with --force
  restore FILE [--dry-run]
                        sends what differs between the snapshot FILE and the device,
                        one change at a time; --dry-run only lists the differences
  add-file PAD FILE [--replace]
                        puts the sound FILE (WAV, AIFF, FLAC, Ogg Vorbis, Opus, MP3) on
                        pad PAD (1 to 4): converts it to a 48 kHz WAV, switches the
                        device to file transfer mode, copies it into SOUND_PAD/PADn on
                        its SD card (mounted through udisks2 when nobody did), leaves
                        file transfer mode and assigns it to the pad; the steps go to
                        standard error. A file of that name there is replaced only
                        with --replace. Ctrl-C before the copy cancels and puts the
                        device back as it was
  monitor               prints every message to and from the device until Ctrl-C:
                        time in seconds, direction (in: from the device), meaning, bytes

Keys and values:
)") + helpEntry("both models", settingWords(false)) +
         helpEntry("a MirelMax also", maxWords) + R"(  the pads              pad1.playMode 0-2, pad1.level 0-59 (49: 0 dB), pad1.midiNote
                        0-127 or none, pad1.file (a file name on the SD card, or none)
                        ... to pad4.*
  the MIDI CC map       cc.1 ...: 0 (not mapped), 1-31, 33-95, 102-119
  the effects           efx.hall.decay, efx.hall.tone, efx.room.decay, efx.room.tone,
                        efx.spring.dwell, efx.spring.tone, efx.delay.feedback,
                        efx.echo.repeat: 0-100; efx.delay.time, efx.echo.time: 10-2000
  aux send points       aux.BUS.CHANNEL (buses 1 to 3): pre or post
The keys are the names a snapshot file gives the settings; numbers count from 1.
"mirel-cli get" lists every key of the connected model with its value.

Options:
  --json                output as JSON (monitor: one JSON object a line, as
                        mirel-sim --log writes them)
  --timeout SECONDS     how long to wait for the device to be found and ready
                        (default 10)
  --log FILE            append the program's developer log to FILE
  --force               backup: replace an existing file
  --dry-run             restore: list the differences, send nothing
  --replace             add-file: replace a file of that name in the pad's folder
  --version, -v         print the version and exit
  --help, -h            print this text and exit

Exit codes:
  0    done
  2    usage: unknown command or option, wrong arguments, unknown key, invalid value
       (nothing was sent)
  3    no device found, or it was not ready within the time-out
  4    the device refused a change, did not answer, or went away (add-file: it
       refused file transfer mode or the assignment, its pad folder is full)
  5    a file could not be read or written, or is no usable snapshot (add-file: no
       sound, silent, too long, larger than the card's free space, a file of that
       name kept, the card did not appear or could not be mounted or written)
  130  interrupted (Ctrl-C) before the command was done
Errors are written to standard error.
)";
}

}  // namespace cli
