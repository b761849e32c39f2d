#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "models/midi/identity.h"
#include "sim/control/connect_target.h"

namespace sim {

// How mirel-sim names its ports:
//   editor:  client "Mirel", ports "Editor" (the device's own naming)
//   midiin3: ports "MIDIIN3 (Mirel)" (the device's output, the editor's input) and
//            "MIDIOUT3 (Mirel)" (the device's input)
enum class PortNaming { editor, midiin3 };

// Which MIDI system: JACK if a JACK server runs, else ALSA (auto), or one of them.
enum class MidiSystem { automatic, jack, alsa };

struct CliOptions {
  midi::DeviceType model = midi::DeviceType::mirel;
  std::optional<std::string> firmware;
  std::optional<std::string> filesFolder;
  // --card-image: the card is this FAT image; --card-lun: the mass-storage LUN folder
  // that gets it as its medium in file transfer mode.
  std::optional<std::string> cardImage;
  std::optional<std::string> cardLun;
  std::optional<std::string> scriptPath;
  std::optional<std::string> logPath;  // "-": standard output
  PortNaming naming = PortNaming::editor;
  std::string clientName = "Mirel";
  MidiSystem system = MidiSystem::automatic;
  // --connect: behind this port of the ALSA sequencer, with no ports of its own (only
  // with --midi alsa; the kernel names the ports, so neither --naming nor --client-name).
  std::optional<ConnectTarget> connect;
  bool noCard = false;
  std::optional<std::uint64_t> cardBytes;
  std::optional<std::array<int, 4>> minimumAppVersion;
  bool readStdin = true;
  bool help = false;
  bool version = false;
};

// The options of `args` (without the program name), or none with `error` set.
std::optional<CliOptions> parseOptions(std::span<const std::string> args, std::string& error);

// mirel-sim --help: options, commands, script lines and the traffic log.
std::string usage();

}  // namespace sim
