// The full initialization of a device whose four pads hold 250 files each on the route
// a real device takes on Linux: mirel-sim behind a cable of a USB MIDI gadget in the
// real-kernel harness (tests/kernel), the kernel's USB-MIDI driver, and the ALSA
// sequencer ports it makes ("Mirel:Mirel MIDI 3 20:2"), which the editor finds with its
// plug-in loaded from the build. Then as many plain round trips (a keep-alive request
// and its acknowledgement) between an ALSA client of our own (RtMidi, as the plug-in's
// ALSA side) and the same simulator over the same ports, asleep between them. Prints
// them and the ratio, and the process's CPU time in each: the guest runs under
// software emulation, which makes every microsecond of the editor's own work (about
// 7 µs of its services and some 60–100 µs from block to next request on this machine)
// cost twenty or more, so the ratio here says more about the emulation than about a
// real device on real USB, where each message waits for the bus's frames.
//
// Run inside the harness (tests/kernel/bench/kernel_bench.sh), which starts mirel-sim
// behind the gadget with the card this program makes:
//   bench_initialization_alsa --make-card DIR      writes the card of 4 × 250 files, ends
//   bench_initialization_alsa [--port TEXT]        measures
// --port is the name of the device's port as the editor sees it (default "Mirel MIDI 3").

#include <QCoreApplication>
#include <rtmidi/RtMidi.h>
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bench_table.h"
#include "editor_initialization.h"
#include "qt_loop/qt_scheduler.h"

namespace {

using namespace std::chrono_literals;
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

// User and system time of this process so far.
double cpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  const auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + 1e-6 * static_cast<double>(t.tv_usec); };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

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
  std::string port = "Mirel MIDI 3";
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--make-card") == 0 && i + 1 < argc) {
      bench::makeCard(argv[++i]);
      return 0;
    }
    if (std::strcmp(argv[i], "--port") == 0 && i + 1 < argc) {
      port = argv[++i];
    } else {
      std::fprintf(stderr, "usage: %s [--make-card DIR] [--port TEXT]\n", argv[0]);
      return 2;
    }
  }
  QCoreApplication application(argc, argv);
  qt_loop::QtScheduler scheduler(&application);
  core::ScopedScheduler installed(scheduler);

  // The device is behind the cable once a plain round trip gets through.
  if (!plainRoundTrips(port, 1)) {
    std::fprintf(stderr, "no device answers on the port named like \"%s\"\n", port.c_str());
    return 1;
  }
  // Under software emulation every microsecond of work costs many: the process's CPU
  // time beside each wall time tells the editor's own work from the link's waiting.
  const double cpu0 = cpuSeconds();
  const auto editor = bench::initializeEditor();
  const double cpu1 = cpuSeconds();
  if (!editor) {
    std::fprintf(stderr, "the editor did not initialize the device\n");
    return 1;
  }
  const auto [editorSeconds, pairs] = *editor;
  const auto plain = plainRoundTrips(port, pairs);
  const double cpu2 = cpuSeconds();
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
  std::printf("process CPU time: editor %.3f s (%.1f us a pair), plain client %.3f s (%.1f us a pair)\n", cpu1 - cpu0,
              1e6 * (cpu1 - cpu0) / static_cast<double>(pairs), cpu2 - cpu1, 1e6 * (cpu2 - cpu1) / static_cast<double>(pairs));
  bench::printRow("initialization on the kernel's USB-MIDI route (ALSA), 4 pads × " + std::to_string(kFilesPerPad) + " files",
                  bench::figure("%.2f s (%zu pairs)", editorSeconds, pairs),
                  bench::figure("%.2f s (as many plain round trips)", *plain), editorSeconds / *plain,
                  "— (emulated)");
  return 0;
}
