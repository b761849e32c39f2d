// The full initialization of a device whose four pads hold 250 files each (about
// 1,010 request/reply pairs) as the editor runs it: its services on the Qt event loop,
// the MIDI plug-in loaded from the build, mirel-sim as a child process with a card
// folder of 4 × 250 files, all on a private JACK server. Then as many plain round
// trips (a keep-alive request and its acknowledgement) between a JACK client of our
// own and the same simulator, twice: its thread asleep until each answer wakes it (the
// reference: a program that sleeps while it waits, as the editor's loop does), then
// spinning on a core (a figure only: a thread that never sleeps sees an answer within
// microseconds and often sends the next request in the same JACK cycle, which no
// sleeping program does). Prints them and the ratio.
//
// Run by hand: build/<preset>/bin/bench_initialization_jack [--sim-log FILE]
// (--sim-log keeps the simulator's traffic log: every message with its time, both
// the editor's and the plain client's)

#include <QCoreApplication>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "bench_table.h"
#include "editor_initialization.h"
#include "jack_midi/jack_midi_client.h"
#include "qt_loop/qt_scheduler.h"
#include "support/jack/jack_server.h"
#include "support/process/child_process.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;
namespace fs = std::filesystem;
using bench::Answers;
using bench::kFilesPerPad;
using bench::Waiting;

// `count` keep-alive round trips between a JACK client of our own and the simulator.
std::optional<double> plainRoundTrips(const std::string& simClient, std::size_t count, Waiting waiting) {
  auto lister = jack_midi::Client::open("bench-raw-list");
  if (!lister) return std::nullopt;
  std::optional<std::string> source, destination;
  for (const auto& p : lister->ports(jack_midi::Client::Kind::sources))
    if (p.find(simClient) != std::string::npos) source = p;
  for (const auto& p : lister->ports(jack_midi::Client::Kind::destinations))
    if (p.find(simClient) != std::string::npos) destination = p;
  if (!source || !destination) {
    std::fprintf(stderr, "the simulator's ports are not listed\n");
    return std::nullopt;
  }
  Answers answers;
  auto in = jack_midi::InputPort::open("bench-raw", "in", [&](std::span<const std::uint8_t> block) {
    if (bench::isKeepAliveAnswer(block.data(), block.size())) answers.add();
  });
  auto out = jack_midi::OutputPort::open("bench-raw", "out");
  if (!in || !out || !in->connect(*source) || !out->connect(*destination)) {
    std::fprintf(stderr, "cannot connect to %s and %s\n", source->c_str(), destination->c_str());
    return std::nullopt;
  }
  // The dummy driver now and then loses a block: the retries cover it.
  return bench::plainRoundTrips([&] { out->send(bench::kKeepAlive); }, answers, count, waiting);
}

}  // namespace

int main(int argc, char** argv) {
  std::string simLog;
  for (int i = 1; i < argc; ++i) {
    if (std::string(argv[i]) == "--sim-log" && i + 1 < argc) {
      simLog = argv[++i];
    } else {
      std::fprintf(stderr, "usage: %s [--sim-log FILE]\n", argv[0]);
      return 2;
    }
  }
  QCoreApplication application(argc, argv);
  qt_loop::QtScheduler scheduler(&application);
  core::ScopedScheduler installed(scheduler);

  auto server = jack_test::JackServer::start();
  if (!server || !server->running()) {
    std::fprintf(stderr, "no JACK server\n");
    return 1;
  }
  const fs::path card = bench::makeCard();
  const std::string name = "MirelBench" + std::to_string(::getpid());
  const std::string output = (fs::temp_directory_path() / (name + ".out")).string();
  test_support::ChildProcess::Options options;
  options.outputFile = output;
  options.inputPipe = true;
  std::vector<std::string> simArguments{MIREL_SIM_PATH, "--client-name", name, "--files", card.string()};
  if (!simLog.empty()) {
    simArguments.push_back("--log");
    simArguments.push_back(simLog);
  }
  auto sim = test_support::ChildProcess::start(simArguments, options);
  if (!sim || !jack_test::JackServer::waitUntil([&] { return bench::fileHas(output, " on JACK"); }, 20s)) {
    std::fprintf(stderr, "mirel-sim did not start\n");
    return 1;
  }

  const auto editor = bench::initializeEditor();
  if (!editor) {
    std::fprintf(stderr, "the editor did not initialize the device\n");
    return 1;
  }
  const auto [editorSeconds, pairs] = *editor;
  const auto plain = plainRoundTrips(name, pairs, Waiting::asleep);
  const auto spinning = plain ? plainRoundTrips(name, pairs, Waiting::spinning) : std::nullopt;
  fs::remove_all(card);
  if (!plain || !spinning) {
    std::fprintf(stderr, "the plain round trips failed\n");
    return 1;
  }
  std::printf("initialization on JACK, 4 pads x %d files: %zu request/reply pairs\n", kFilesPerPad, pairs);
  std::printf("| run | total | per pair |\n|---|---|---|\n");
  std::printf("| editor initialization (services, plug-in, JACK, simulator) | %.3f s | %.1f us |\n", editorSeconds,
              1e6 * editorSeconds / static_cast<double>(pairs));
  std::printf("| plain JACK round trips with the same simulator, asleep between them | %.3f s | %.1f us |\n", *plain,
              1e6 * *plain / static_cast<double>(pairs));
  std::printf("| the same, spinning on a core between them | %.3f s | %.1f us |\n", *spinning,
              1e6 * *spinning / static_cast<double>(pairs));
  std::printf("editor / plain ratio: %.2f (against the spinning client: %.2f)\n", editorSeconds / *plain,
              editorSeconds / *spinning);
  bench::printRow("initialization on JACK, 4 pads × " + std::to_string(kFilesPerPad) + " files",
                  bench::figure("%.2f s (%zu pairs)", editorSeconds, pairs),
                  bench::figure("%.2f s (as many plain round trips)", *plain), editorSeconds / *plain, "≤ 1.1×");
  return 0;
}
