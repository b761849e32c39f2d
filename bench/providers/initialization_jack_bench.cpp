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
#include <QEventLoop>
#include <QTimer>

#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "bench_table.h"
#include "channels/messenger.h"
#include "channels/plugin_loader.h"
#include "core/log.h"
#include "jack_midi/jack_midi_client.h"
#include "midi_connection/platform_channel_midi_connection.h"
#include "providers/device/device_initialization_service.h"
#include "providers/graph/service_graph.h"
#include "providers/platform/local_clock.h"
#include "providers/platform/package_info.h"
#include "qt_loop/qt_scheduler.h"
#include "sleep_wake_manager/method_channel_sleep_wake_manager.h"
#include "support/jack/jack_server.h"
#include "support/process/child_process.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

constexpr int kFilesPerPad = 250;

// A 48 kHz 24-bit stereo WAV file with a little silence.
void writeWav(const fs::path& path) {
  const std::uint32_t dataBytes = 600;
  auto u32 = [](std::ofstream& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.put(static_cast<char>((v >> (8 * i)) & 0xFF));
  };
  auto u16 = [](std::ofstream& out, std::uint16_t v) {
    out.put(static_cast<char>(v & 0xFF));
    out.put(static_cast<char>(v >> 8));
  };
  std::ofstream out(path, std::ios::binary);
  out << "RIFF";
  u32(out, 36 + dataBytes);
  out << "WAVEfmt ";
  u32(out, 16);
  u16(out, 1);
  u16(out, 2);
  u32(out, 48000);
  u32(out, 48000 * 6);
  u16(out, 6);
  u16(out, 24);
  out << "data";
  u32(out, dataBytes);
  for (std::uint32_t i = 0; i < dataBytes; ++i) out.put(0);
}

fs::path makeCard() {
  const fs::path root = fs::temp_directory_path() / ("mirel-bench-card-" + std::to_string(::getpid()));
  for (int pad = 1; pad <= 4; ++pad) {
    const fs::path folder = root / "SOUND_PAD" / ("PAD" + std::to_string(pad));
    fs::create_directories(folder);
    for (int i = 0; i < kFilesPerPad; ++i) writeWav(folder / ("take" + std::to_string(1000 + i) + ".wav"));
  }
  return root;
}

bool fileHas(const std::string& path, const std::string& text) {
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);)
    if (line.find(text) != std::string::npos) return true;
  return false;
}

// The editor's initialization: wall time and the number of messages it sent.
std::optional<std::pair<double, std::size_t>> initializeEditor() {
  core::LogCapture log;
  channels::Messenger messenger;
  channels::PluginLoader plugins(messenger.plugins(), fs::path(MIREL_PLUGIN_DIR));
  if (plugins.loadAll(channels::editorPlugins()) != 2) return std::nullopt;
  midi_connection::PlatformChannelMidiConnection midi(messenger.app());
  sleep_wake_manager::MethodChannelSleepWakeManager sleepWake(messenger.app());
  providers::SystemLocalClock clock;
  core::ServiceContainer services;
  providers::registerServiceGraph(services,
                                  providers::Platform{midi, sleepWake, std::make_shared<providers::BuildPackageInfo>(), clock});
  const auto start = Clock::now();
  auto& init = services.get<providers::DeviceInitializationService>();
  // The loop as the editor runs it: asleep until there is something to do.
  QEventLoop loop;
  const auto initialized = init.isInitialized().listen([&](bool done) {
    if (done) loop.quit();
  });
  QTimer::singleShot(120s, &loop, &QEventLoop::quit);
  if (!init.isInitialized().value()) loop.exec();
  if (!init.isInitialized().value()) return std::nullopt;
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  std::size_t sent = 0;
  for (const auto& line : log.lines())
    if (line.rfind("Send midi message: ", 0) == 0) ++sent;
  return std::make_pair(seconds, sent);
}

// How the plain client waits for each answer: asleep until its input wakes it (as any
// program that is not busy does), or spinning on a core of its own.
enum class Waiting { asleep, spinning };

// `count` keep-alive round trips between a client of our own and the simulator.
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
  std::atomic<int> answers{0};
  std::mutex mutex;
  std::condition_variable answered;
  auto in = jack_midi::InputPort::open("bench-raw", "in", [&](std::span<const std::uint8_t> block) {
    if (block.size() != 7 || block[5] != 0x0B) return;
    {
      std::lock_guard lock(mutex);
      ++answers;
    }
    answered.notify_one();
  });
  auto out = jack_midi::OutputPort::open("bench-raw", "out");
  if (!in || !out || !in->connect(*source) || !out->connect(*destination)) {
    std::fprintf(stderr, "cannot connect to %s and %s\n", source->c_str(), destination->c_str());
    return std::nullopt;
  }
  const std::uint8_t keepAlive[] = {0xF0, 0x52, 0x00, 0x00, 0x31, 0x0B, 0xF7};
  // A connection just made may take a cycle or two to carry.
  for (int tries = 0; answers.load() == 0 && tries < 100; ++tries) {
    out->send(keepAlive);
    std::this_thread::sleep_for(20ms);
  }
  if (answers.load() == 0) {
    std::fprintf(stderr, "the simulator does not answer\n");
    return std::nullopt;
  }
  std::this_thread::sleep_for(100ms);
  // The dummy driver now and then loses a block: a request unanswered for 100 ms is
  // sent again (counted in the time, as the editor's retries are).
  const auto start = Clock::now();
  for (std::size_t i = 0; i < count; ++i) {
    const int before = answers.load();
    for (int attempt = 0; answers.load() == before; ++attempt) {
      if (attempt == 20) {
        std::fprintf(stderr, "no answer to round trip %zu\n", i);
        return std::nullopt;
      }
      out->send(keepAlive);
      const auto deadline = Clock::now() + 100ms;
      if (waiting == Waiting::asleep) {
        std::unique_lock lock(mutex);
        answered.wait_until(lock, deadline, [&] { return answers.load() != before; });
      } else {
        while (answers.load() == before && Clock::now() < deadline) std::this_thread::yield();
      }
    }
  }
  return std::chrono::duration<double>(Clock::now() - start).count();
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
  const fs::path card = makeCard();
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
  if (!sim || !jack_test::JackServer::waitUntil([&] { return fileHas(output, " on JACK"); }, 20s)) {
    std::fprintf(stderr, "mirel-sim did not start\n");
    return 1;
  }

  const auto editor = initializeEditor();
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
