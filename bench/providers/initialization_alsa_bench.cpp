// The full initialization of a device whose four pads hold 250 files each on the route
// a real device takes on Linux: mirel-sim behind a cable of a USB MIDI gadget in the
// real-kernel harness (tests/kernel), the kernel's USB-MIDI driver, and the ALSA
// sequencer ports it makes ("Mirel:Mirel MIDI 3 20:2"), which the editor finds with its
// plug-in loaded from the build. Then as many plain round trips (a keep-alive request
// and its acknowledgement) between an ALSA client of our own (RtMidi, as the plug-in's
// ALSA side) and the same simulator over the same ports, asleep between them. Prints
// them and the ratio.
//
// Run inside the harness (tests/kernel/cases/bench_kernel.sh):
//   bench_initialization_alsa --connect CLIENT:PORT [--port TEXT] [--sim-log FILE]
// --connect is where mirel-sim sits (the gadget's side of the cable); --port the name of
// the device's port as the editor sees it (default "Mirel MIDI 3").

#include <QCoreApplication>
#include <rtmidi/RtMidi.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bench_table.h"
#include "editor_initialization.h"
#include "qt_loop/qt_scheduler.h"
#include "support/process/child_process.h"

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;
using bench::Answers;
using bench::kFilesPerPad;
using bench::Waiting;

// A plain ALSA client's input and output, subscribed to the device's port.
struct PlainAlsaClient {
  std::unique_ptr<RtMidiIn> in;
  std::unique_ptr<RtMidiOut> out;
  Answers answers;

  static void received(double, std::vector<unsigned char>* message, void* self) {
    if (message && bench::isKeepAliveAnswer(message->data(), message->size()))
      static_cast<PlainAlsaClient*>(self)->answers.add();
  }

  // Opens both on the first port whose name contains `port`; false when there is none.
  bool open(const std::string& port) {
    try {
      in = std::make_unique<RtMidiIn>(RtMidi::LINUX_ALSA, "bench-plain");
      out = std::make_unique<RtMidiOut>(RtMidi::LINUX_ALSA, "bench-plain");
      in->ignoreTypes(false, false, false);
      in->setCallback(&PlainAlsaClient::received, this);
      const auto find = [&](RtMidi& api) -> std::optional<unsigned> {
        for (unsigned i = 0; i < api.getPortCount(); ++i)
          if (api.getPortName(i).find(port) != std::string::npos) return i;
        return std::nullopt;
      };
      const auto input = find(*in);
      const auto output = find(*out);
      if (!input || !output) return false;
      in->openPort(*input, "bench-in");
      out->openPort(*output, "bench-out");
      return true;
    } catch (const RtMidiError& e) {
      std::fprintf(stderr, "RtMidi: %s\n", e.getMessage().c_str());
      return false;
    }
  }
  void send() {
    std::vector<unsigned char> bytes(std::begin(bench::kKeepAlive), std::end(bench::kKeepAlive));
    out->sendMessage(&bytes);
  }
};

std::optional<double> plainRoundTrips(const std::string& port, std::size_t count) {
  PlainAlsaClient client;
  if (!client.open(port)) {
    std::fprintf(stderr, "no ALSA port named like \"%s\"\n", port.c_str());
    return std::nullopt;
  }
  return bench::plainRoundTrips([&] { client.send(); }, client.answers, count, Waiting::asleep);
}

}  // namespace

int main(int argc, char** argv) {
  std::string connect, port = "Mirel MIDI 3", simLog;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--connect") == 0 && i + 1 < argc) {
      connect = argv[++i];
    } else if (std::strcmp(argv[i], "--port") == 0 && i + 1 < argc) {
      port = argv[++i];
    } else if (std::strcmp(argv[i], "--sim-log") == 0 && i + 1 < argc) {
      simLog = argv[++i];
    } else {
      connect.clear();
      break;
    }
  }
  if (connect.empty()) {
    std::fprintf(stderr, "usage: %s --connect CLIENT:PORT [--port TEXT] [--sim-log FILE]\n", argv[0]);
    return 2;
  }
  QCoreApplication application(argc, argv);
  qt_loop::QtScheduler scheduler(&application);
  core::ScopedScheduler installed(scheduler);

  const fs::path card = bench::makeCard();
  const std::string output = (fs::temp_directory_path() / ("mirel-bench-alsa-" + std::to_string(::getpid()) + ".out")).string();
  test_support::ChildProcess::Options options;
  options.outputFile = output;
  options.inputPipe = true;
  std::vector<std::string> simArguments{MIREL_SIM_PATH, "--model", "mirelMax", "--midi", "alsa", "--connect", connect,
                                        "--files", card.string()};
  if (!simLog.empty()) simArguments.insert(simArguments.end(), {"--log", simLog});
  auto sim = test_support::ChildProcess::start(simArguments, options);
  // The simulator is behind the cable once a plain round trip gets through.
  if (!sim || !plainRoundTrips(port, 1)) {
    std::fprintf(stderr, "mirel-sim does not answer behind %s (its output: %s)\n", connect.c_str(), output.c_str());
    return 1;
  }

  const auto editor = bench::initializeEditor();
  if (!editor) {
    std::fprintf(stderr, "the editor did not initialize the device\n");
    return 1;
  }
  const auto [editorSeconds, pairs] = *editor;
  const auto plain = plainRoundTrips(port, pairs);
  fs::remove_all(card);
  if (!plain) {
    std::fprintf(stderr, "the plain round trips failed\n");
    return 1;
  }
  std::printf("initialization on the kernel's USB-MIDI route (ALSA sequencer), 4 pads x %d files: %zu request/reply pairs\n",
              kFilesPerPad, pairs);
  std::printf("| run | total | per pair |\n|---|---|---|\n");
  std::printf("| editor initialization (services, plug-in, ALSA, USB, simulator) | %.3f s | %.1f us |\n", editorSeconds,
              1e6 * editorSeconds / static_cast<double>(pairs));
  std::printf("| plain ALSA round trips with the same simulator, asleep between them | %.3f s | %.1f us |\n", *plain,
              1e6 * *plain / static_cast<double>(pairs));
  bench::printRow("initialization on the kernel's USB-MIDI route (ALSA), 4 pads × " + std::to_string(kFilesPerPad) + " files",
                  bench::figure("%.2f s (%zu pairs)", editorSeconds, pairs),
                  bench::figure("%.2f s (as many plain round trips)", *plain), editorSeconds / *plain, "≤ 1.1×");
  return 0;
}
