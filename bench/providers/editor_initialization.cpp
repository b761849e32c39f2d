/*
 * Builds the memory card folder for a benchmark, times the editor's start against a device, and
 * times bare keep-alive round trips to compare it with. The editor's run is wired from messenger,
 * plug-ins and service graph, then driven by a Qt event loop until the device counts as
 * initialized; it yields the seconds and the number of messages sent. For the bare trips, the
 * receiving side reports answers through a shared counter, and the sending side reads that counter
 * before each request and waits for it to move.
 */
#include "editor_initialization.h"

#include <QEventLoop>
#include <QTimer>

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <thread>
#include <vector>

#include "channels/messenger.h"
#include "channels/plugin_loader.h"
#include "core/log.h"
#include "midi_connection/platform_channel_midi_connection.h"
#include "providers/device/device_initialization_service.h"
#include "providers/graph/service_graph.h"
#include "providers/platform/local_clock.h"
#include "providers/platform/package_info.h"
#include "sleep_wake_manager/method_channel_sleep_wake_manager.h"

namespace bench {
namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

// A 48 kHz 24-bit stereo WAV file with a little silence.
void writeWav(const fs::path& path) {
  // 100 frames of 6 bytes (2 channels of 3 bytes), about 2 ms of sound; the RIFF size field
  // becomes 36 + 600 = 636.
  const std::uint32_t dataBytes = 600;
  auto u32 = [](std::ofstream& out, std::uint32_t v) {
    // Low byte first whatever the host's byte order, as RIFF requires: 48000 (0xBB80) goes out as
    // 80 BB 00 00.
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

}  // namespace

fs::path makeCard(fs::path root) {
  // The process id keeps concurrent runs apart. The folder stays on disk, so removing it is up to
  // the caller.
  if (root.empty()) root = fs::temp_directory_path() / ("mirel-bench-card-" + std::to_string(::getpid()));
  for (int pad = 1; pad <= 4; ++pad) {
    const fs::path folder = root / "SOUND_PAD" / ("PAD" + std::to_string(pad));
    fs::create_directories(folder);
    for (int i = 0; i < kFilesPerPad; ++i) writeWav(folder / ("take" + std::to_string(1000 + i) + ".wav"));
  }
  return root;
}

// A file that can't be opened counts as not having the text, so this can be polled before the file
// exists.
bool fileHas(const std::string& path, const std::string& text) {
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);)
    if (line.find(text) != std::string::npos) return true;
  return false;
}

std::optional<std::pair<double, std::size_t>> initializeEditor() {
  // Capturing starts before any service exists, since the sent messages are counted from these log
  // lines at the end.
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
  // Plug-in loading is left out of the time; creating the service is in it.
  const auto start = Clock::now();
  auto& init = services.get<providers::DeviceInitializationService>();
  // The loop as the editor runs it: asleep until there is something to do.
  QEventLoop loop;
  const auto initialized = init.isInitialized().listen([&](bool done) {
    if (done) loop.quit();
  });
  QTimer::singleShot(120s, &loop, &QEventLoop::quit);
  // A quit() before exec() is lost, so a value that is already true must skip the loop.
  if (!init.isInitialized().value()) loop.exec();
  // The loop also ends on the 120 s timer; only the value tells the two apart.
  if (!init.isInitialized().value()) return std::nullopt;
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  std::size_t sent = 0;
  for (const auto& line : log.lines())
    if (line.rfind("Send midi message: ", 0) == 0) ++sent;
  return std::make_pair(seconds, sent);
}

void Answers::add() {
  {
    // Counting under the mutex keeps a waiter from missing the wake-up between its test and its
    // sleep.
    std::lock_guard lock(mutex_);
    ++count_;
  }
  changed_.notify_one();
}

// Returns nothing on a timeout; the caller has to read the count again.
void Answers::waitBeyond(int before, Clock::time_point deadline, Waiting waiting) {
  if (waiting == Waiting::asleep) {
    std::unique_lock lock(mutex_);
    changed_.wait_until(lock, deadline, [&] { return count_.load() != before; });
  } else {
    while (count_.load() == before && Clock::now() < deadline) std::this_thread::yield();
  }
}

bool isKeepAliveAnswer(const unsigned char* bytes, std::size_t size) { return size == 7 && bytes[5] == 0x0B; }

std::optional<double> plainRoundTrips(const std::function<void()>& send, Answers& answers, std::size_t count,
                                      Waiting waiting) {
  // A connection just made may take a moment to carry.
  for (int tries = 0; answers.count() == 0 && tries < 100; ++tries) {
    // Up to 100 tries 20 ms apart, so a silent simulator is given up after about 2 s.
    send();
    std::this_thread::sleep_for(20ms);
  }
  if (answers.count() == 0) {
    std::fprintf(stderr, "the simulator does not answer\n");
    return std::nullopt;
  }
  // Lets late answers to the tries arrive before counting starts.
  std::this_thread::sleep_for(100ms);
  const auto start = Clock::now();
  for (std::size_t i = 0; i < count; ++i) {
    const int before = answers.count();
    // Resends after each 100 ms without an answer; 20 sends, about 2 s, fail the whole run.
    for (int attempt = 0; answers.count() == before; ++attempt) {
      if (attempt == 20) {
        std::fprintf(stderr, "no answer to round trip %zu\n", i);
        return std::nullopt;
      }
      send();
      answers.waitBeyond(before, Clock::now() + 100ms, waiting);
    }
  }
  // Total for all the trips, resends included, not the time of one.
  return std::chrono::duration<double>(Clock::now() - start).count();
}

}  // namespace bench
