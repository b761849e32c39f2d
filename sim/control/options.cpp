/*
 * Turns the command line into a CliOptions and builds the --help text. parseOptions goes through
 * the arguments once, from left to right, and checks each value on its own; rules that involve two
 * options wait until after the loop, so the order of the options does not matter. The first
 * problem ends the parse with none and a message in `error`, which is written only on failure.
 * Nothing is opened or connected here: file paths, folders and the sequencer target are stored as
 * given.
 */
#include "sim/control/options.h"

#include <charconv>

#include "sim/control/command_interpreter.h"

namespace sim {
namespace {

// The USAGE delimiter is needed because the text itself contains a closing parenthesis followed by
// a quote, as in "MIDIIN3 (Mirel)", which would end a plain raw string. Option names and defaults
// are written out here by hand, so a change in parseOptions or CliOptions needs the same change
// here. The blank line at the end separates this text from the command reference that usage()
// appends.
constexpr std::string_view kOptions =
    R"USAGE(Usage: mirel-sim [options]

A simulated Mirel / MirelMax recorder on MIDI ports, for the Mirel Editor.

The device appears as a MIDI client "Mirel" with an input and an output port named
"Editor" (with --naming midiin3: "MIDIIN3 (Mirel)", its output, and "MIDIOUT3 (Mirel)",
its input), on JACK when a JACK server runs, otherwise on the ALSA sequencer. It answers
the editor's SysEx requests as the device does and acts on its own on the commands
below. It stops on "quit", Ctrl-C or SIGTERM.

Options:
  --model mirel|mirelMax     the model (default mirel)
  --firmware TEXT            the 4-character firmware version of the identity reply
                             (default 0111 for a Mirel, 0100 for a MirelMax)
  --files DIR                the SD card: DIR/SOUND_PAD/PAD1 … PAD4 hold the pads' *.wav
                             files (only read; resampling and new files stay in memory);
                             default: a built-in card
  --card-image FILE          the SD card is the FAT file system of the image FILE (made
                             by mkfs.fat, say): the pads' files are read from its
                             SOUND_PAD/PAD1 … PAD4 at the start and again each time the
                             device leaves file transfer mode, its size is the card's
  --card-lun DIR             with --card-image: the LUN folder of a USB gadget's mass
                             storage function in configfs (such as …/functions/
                             mass_storage.0/lun.0), whose medium FILE becomes when the
                             device enters file transfer mode, and stops being (a
                             forced eject) when it leaves: a card reader as the device's
  --no-card                  start without an SD card
  --card-gb N                the card's capacity in GB (10^9 bytes; default 32)
  --min-app-version A.B.C.D  refuse an editor older than this (device error 5)
  --naming editor|midiin3    the port names (default editor)
  --client-name NAME         the MIDI client name (default Mirel; keep "Mirel" in it)
  --midi auto|jack|alsa      the MIDI system (default auto)
  --connect CLIENT:PORT      with --midi alsa only: no ports of its own, but behind the
                             ALSA sequencer port PORT (a number) of CLIENT, such as a
                             USB gadget's port, which the kernel shows to the computer
                             as the device's. CLIENT is a client number, the id of the
                             sound card the client belongs to, or a client name. Waits
                             for the port at the start, and when it goes (the gadget
                             unplugged) for it to come back, keeping the device's
                             state. Its own client "mirel-sim" has one port that no
                             one else can connect to or list. There the commands
                             unplug and replug make the device stop answering and
                             answer again: the cable is the gadget's.
  --script FILE              run the commands of FILE (see below), timed from the start
  --no-stdin                 do not read commands from standard input
  --log FILE                 write the traffic log to FILE ("-": standard output)
  --help, -h                 print this text and exit
  --version, -v              print the version and exit

Script lines and standard input: one command per line, # starts a comment. A line may
start with a time: "@1500 press 0" runs 1500 ms after the start, "+500 release 0" 500 ms
after the line before it (on standard input: 500 ms from now).

Traffic log: one JSON object per line, t in ms since the start, bytes in hex:
  {"t":1021,"dir":"in","bytes":"F0 7E 00 06 01 F7"}
                             a message the device received
  {"t":1021,"dir":"out","bytes":"F0 7E 00 06 02 52 72 00 0B 00 30 31 31 31 F7"}
                             a message the device sent
  {"t":5000,"event":"ports-gone"}
                             an event
Events: "ports-ready" (the ports are open, at the start), "ports-gone" and "ports-back"
(unplug and replug, or the USB audio interface restarting), "stopped" (the simulator
ends). Only what went over the ports is logged: a message that "fault drop-every"
drops, or that a silent or unplugged device does not send, is not in the log. An
existing FILE is written anew (mirel-sim says so).

)USAGE";

// Reads the numbers from left to right, cutting one off `text` per round. "1.2.0" gives 1, then 2,
// then 0 with no dot left, which ends the loop; the fourth number keeps its initial 0, so the
// result is 1.2.0.0. Each number must be from 0 to 16383 and fill its part completely: "1..2",
// "1.2b" and an empty text all give none.
std::optional<std::array<int, 4>> parseVersion(std::string_view text) {
  std::array<int, 4> version{};
  std::size_t part = 0;
  while (part < 4) {
    const auto dot = text.find('.');
    // Without a dot, `dot` is npos and substr takes all the rest, so the last number needs no case
    // of its own.
    const std::string_view number = text.substr(0, dot);
    const auto [end, ec] = std::from_chars(number.data(), number.data() + number.size(), version[part]);
    if (ec != std::errc() || end != number.data() + number.size() || number.empty() || version[part] < 0 ||
        version[part] > 16383) {
      return std::nullopt;
    }
    ++part;
    if (dot == std::string_view::npos) break;
    text = text.substr(dot + 1);
  }
  if (part == 4 && text.find('.') != std::string_view::npos) return std::nullopt;
  return version;
}

}  // namespace

std::optional<CliOptions> parseOptions(std::span<const std::string> args, std::string& error) {
  CliOptions options;
  // The defaults in CliOptions look the same as "--naming editor" or "--client-name Mirel" given
  // by the user, so this flag records that one of them was given, for the --connect check after
  // the loop.
  bool portNamesGiven = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& name = args[i];
    // Fetches the value of the option at `i` and moves `i` onto it, so the loop does not read the
    // value as an option. Call it once per option. The next argument is taken as it stands, even
    // with a leading dash, which is what lets "--log -" work. At the end of the arguments it sets
    // `error` itself, so callers just return none.
    const auto value = [&]() -> std::optional<std::string> {
      if (i + 1 >= args.size()) {
        error = name + " needs a value";
        return std::nullopt;
      }
      return args[++i];
    };
    if (name == "--help" || name == "-h") {
      // Only sets a flag and parsing goes on, so a bad option elsewhere on the line still makes
      // the whole call fail.
      options.help = true;
    } else if (name == "--version" || name == "-v") {
      options.version = true;
    } else if (name == "--no-card") {
      options.noCard = true;
    } else if (name == "--no-stdin") {
      options.readStdin = false;
    } else if (name == "--model") {
      const auto v = value();
      if (!v) return std::nullopt;
      if (*v == "mirel") {
        options.model = midi::DeviceType::mirel;
      } else if (*v == "mirelMax" || *v == "mirelmax") {
        options.model = midi::DeviceType::mirelMax;
      } else {
        error = "--model is mirel or mirelMax";
        return std::nullopt;
      }
    } else if (name == "--firmware") {
      const auto v = value();
      if (!v) return std::nullopt;
      // size() counts bytes and the set holds the printable ASCII characters without the space, so
      // "0 11" and "011" are both refused. A letter such as "é" takes two bytes in UTF-8, and
      // neither is in the set.
      if (v->size() != 4 || v->find_first_not_of("!\"#$%&'()*+,-./0123456789:;<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ"
                                                 "[\\]^_`abcdefghijklmnopqrstuvwxyz{|}~") != std::string::npos) {
        error = "--firmware takes 4 ASCII characters, such as 0111";
        return std::nullopt;
      }
      options.firmware = *v;
    } else if (name == "--files" || name == "--script" || name == "--log" || name == "--client-name" ||
               name == "--card-image" || name == "--card-lun") {
      const auto v = value();
      if (!v) return std::nullopt;
      // An empty value, as from an unset shell variable in quotes, is treated like a missing one,
      // so these fields are either not set or hold some text.
      if (v->empty()) {
        error = name + " needs a value";
        return std::nullopt;
      }
      // At most one of these tests matches, since `name` is a single option. An option given twice
      // overwrites its earlier value, so the last one counts.
      if (name == "--files") options.filesFolder = *v;
      if (name == "--card-image") options.cardImage = *v;
      if (name == "--card-lun") options.cardLun = *v;
      if (name == "--script") options.scriptPath = *v;
      if (name == "--log") options.logPath = *v;
      if (name == "--client-name") {
        options.clientName = *v;
        portNamesGiven = true;
      }
    } else if (name == "--naming") {
      const auto v = value();
      if (!v) return std::nullopt;
      if (*v != "editor" && *v != "midiin3") {
        error = "--naming is editor or midiin3";
        return std::nullopt;
      }
      // The check above leaves just two possible values, so anything but "editor" is midiin3 here.
      // The flag is set for the default value too: "--naming editor" also conflicts with
      // --connect.
      options.naming = *v == "editor" ? PortNaming::editor : PortNaming::midiin3;
      portNamesGiven = true;
    } else if (name == "--connect") {
      const auto v = value();
      if (!v) return std::nullopt;
      // Tests only the form of the text. Whether such a client exists is a matter for findTarget,
      // as it may appear later.
      options.connect = parseConnectTarget(*v);
      if (!options.connect) {
        error = "--connect takes CLIENT:PORT, such as f_midi:2 (a client, then a port number from 0 to 255)";
        return std::nullopt;
      }
    } else if (name == "--midi") {
      const auto v = value();
      if (!v) return std::nullopt;
      if (*v == "auto") options.system = MidiSystem::automatic;
      else if (*v == "jack") options.system = MidiSystem::jack;
      else if (*v == "alsa") options.system = MidiSystem::alsa;
      else {
        error = "--midi is auto, jack or alsa";
        return std::nullopt;
      }
    } else if (name == "--card-gb") {
      const auto v = value();
      if (!v) return std::nullopt;
      std::uint64_t gb = 0;
      const auto [end, ec] = std::from_chars(v->data(), v->data() + v->size(), gb);
      // The unsigned type makes from_chars refuse a minus sign, and the end test refuses trailing
      // text such as "32GB". The upper limit keeps the product below at most 10^15, far within 64
      // bits.
      if (ec != std::errc() || end != v->data() + v->size() || gb < 1 || gb > 1'000'000) {
        error = "--card-gb takes a whole number of GB, 1 or more";
        return std::nullopt;
      }
      // "32" becomes 32,000,000,000 bytes. The field stays empty without the option, which is how
      // the --card-image check below tells a given capacity from the default one.
      options.cardBytes = gb * 1'000'000'000;
    } else if (name == "--min-app-version") {
      const auto v = value();
      if (!v) return std::nullopt;
      options.minimumAppVersion = parseVersion(*v);
      if (!options.minimumAppVersion) {
        error = "--min-app-version takes up to 4 numbers separated by dots, such as 1.2.0";
        return std::nullopt;
      }
    } else {
      // Arguments are compared whole, so a stray word and the form "--model=mirel" end up here as
      // well.
      error = "unknown option " + name + " (see --help)";
      return std::nullopt;
    }
  }
  // From here on the rules between options are checked, once all values are known.
  if (options.cardLun && !options.cardImage) {
    error = "--card-lun needs --card-image: the image is what the LUN gets as its medium";
    return std::nullopt;
  }
  if (options.cardImage && (options.filesFolder || options.noCard || options.cardBytes)) {
    error = "--card-image is the card: no --files, --no-card or --card-gb with it";
    return std::nullopt;
  }
  // The automatic choice is refused too, even on a computer where it would end up with ALSA,
  // because it may also pick JACK, which has no such port to sit behind.
  if (options.connect && options.system != MidiSystem::alsa) {
    error = "--connect needs --midi alsa: it sits behind a port of the ALSA sequencer";
    return std::nullopt;
  }
  if (options.connect && portNamesGiven) {
    error = "--connect shows no ports of its own: the kernel names the device's ports, so no --naming or --client-name";
    return std::nullopt;
  }
  return options;
}

// The command reference comes from the interpreter, so that the help lists the commands from one
// place.
std::string usage() { return std::string(kOptions) + std::string(CommandInterpreter::reference()); }

}  // namespace sim
