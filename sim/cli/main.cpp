// mirel-sim: the simulated Mirel / MirelMax on MIDI ports. See mirel-sim --help.
//
// Threads: the main thread owns the device, its responder and the ports, and runs
// everything on the device's virtual clock, kept level with the wall clock; the
// command scheduler (sim/control) decides what runs when, this file only pumps events
// into it. The MIDI system's thread (received blocks), a standard input reader and a
// signal watcher only queue events for it.
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "product/product.h"
#include "sim/cli/midi_ports.h"
#include "sim/control/command_interpreter.h"
#include "sim/control/command_scheduler.h"
#include "sim/control/options.h"
#include "sim/control/script.h"
#include "sim/device/card_image_medium.h"
#include "sim/device/device.h"
#include "sim/responder/responder.h"
#include "sim/responder/traffic_log.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Received {
  std::vector<int> block;
};
struct Typed {
  std::string line;
};
// What the link behind a target port has to say (--connect): connected, lost, …
struct News {
  std::string line;
};
struct Stop {};
using Event = std::variant<Received, Typed, News, Stop>;

// Events for the main thread, from any thread.
class EventQueue {
 public:
  void push(Event event) {
    {
      std::lock_guard lock(mutex_);
      events_.push_back(std::move(event));
    }
    ready_.notify_one();
  }
  // Everything queued, waiting until `deadline` when nothing is.
  std::deque<Event> take(Clock::time_point deadline) {
    std::unique_lock lock(mutex_);
    ready_.wait_until(lock, deadline, [&] { return !events_.empty(); });
    return std::exchange(events_, {});
  }

 private:
  std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<Event> events_;
};

// Reads command lines from standard input until EOF or `stop`.
void readStdin(EventQueue& queue, const std::atomic<bool>& stop) {
  std::string pending;
  char buffer[4096];
  while (!stop) {
    pollfd fd{STDIN_FILENO, POLLIN, 0};
    const int ready = ::poll(&fd, 1, 100);
    if (ready < 0) return;
    if (ready == 0) continue;
    const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
    if (n <= 0) return;  // end of input: the simulator goes on
    pending.append(buffer, static_cast<std::size_t>(n));
    std::size_t end;
    while ((end = pending.find('\n')) != std::string::npos) {
      queue.push(Typed{pending.substr(0, end)});
      pending.erase(0, end + 1);
    }
  }
}

// Turns SIGINT and SIGTERM (blocked in every thread) into a Stop event.
void watchSignals(EventQueue& queue, const std::atomic<bool>& stop) {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGTERM);
  const timespec wait{0, 200'000'000};
  while (!stop) {
    if (sigtimedwait(&set, nullptr, &wait) > 0) {
      queue.push(Stop{});
      return;
    }
  }
}

// A regular file's bytes; none for a folder or what cannot be read.
std::optional<std::string> readFile(const std::string& path) {
  std::error_code ec;
  if (std::filesystem::is_directory(path, ec)) return std::nullopt;
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

int run(const sim::CliOptions& options) {
  // The card.
  sim::DeviceConfig config;
  config.model = options.model;
  config.firmware = options.firmware;
  if (options.noCard) config.card = std::nullopt;
  if (options.cardBytes) config.cardCapacityBytes = *options.cardBytes;
  config.minimumAppVersion = options.minimumAppVersion;
  sim::CardContents card = sim::builtInCardContents();
  if (options.filesFolder) {
    std::string error;
    auto scanned = sim::scanCardFolder(*options.filesFolder, error);
    if (!scanned) {
      std::cerr << "mirel-sim: --files: " << error << "\n";
      return 2;
    }
    card = std::move(*scanned);
    if (const auto warning = sim::cardFolderWarning(*options.filesFolder)) {
      std::cerr << "mirel-sim: warning: --files: " << *warning << "\n";
    }
  }
  // Declared before the device, which holds it, so that it goes after the device.
  std::optional<sim::CardImageMedium> medium;
  if (options.cardImage) {
    std::string error;
    auto read = sim::readCardImage(*options.cardImage, error);
    if (!read) {
      std::cerr << "mirel-sim: --card-image: " << error << "\n";
      return 2;
    }
    card = std::move(read->contents);
    config.cardCapacityBytes = read->capacityBytes;
    medium.emplace(*options.cardImage, options.cardLun, [](const std::string& line) { std::cerr << "mirel-sim: " << line << "\n"; });
  }

  std::vector<sim::ScheduledCommand> script;
  if (options.scriptPath) {
    const auto text = readFile(*options.scriptPath);
    std::string error;
    auto parsed = text ? sim::parseScript(*text, error) : std::nullopt;
    if (!parsed) {
      std::cerr << "mirel-sim: --script " << *options.scriptPath << ": " << (text ? error : "is not a file that can be read") << "\n";
      return 2;
    }
    script = std::move(*parsed);
  }

  std::ofstream logFile;
  std::ostream* log = nullptr;
  if (options.logPath) {
    if (*options.logPath == "-") {
      log = &std::cout;
    } else {
      std::error_code ec;
      if (std::filesystem::exists(*options.logPath, ec)) {
        std::cerr << "mirel-sim: --log " << *options.logPath << " exists; it is written anew\n";
      }
      logFile.open(*options.logPath, std::ios::trunc);
      if (!logFile) {
        std::cerr << "mirel-sim: --log " << *options.logPath << " cannot be written\n";
        return 2;
      }
      log = &logFile;
    }
  }
  std::ostream& out = log == &std::cout ? std::cerr : std::cout;

  std::string why;
  const auto system = sim::MidiPorts::choose(options.system, options.clientName, why);
  if (!system) {
    std::cerr << "mirel-sim: no MIDI system: " << why << "\n";
    return 1;
  }

  // Signals go to the watcher thread only.
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);

  EventQueue queue;
  const bool editorNaming = options.naming == sim::PortNaming::editor;
  const auto onBlock = [&queue](std::vector<int> block) { queue.push(Received{std::move(block)}); };
  const auto ports =
      options.connect
          ? std::make_unique<sim::MidiPorts>(*options.connect, "mirel-sim", onBlock,
                                             [&queue](std::string line) { queue.push(News{std::move(line)}); })
          : std::make_unique<sim::MidiPorts>(*system, options.clientName, editorNaming ? "Editor" : "MIDIOUT3 (Mirel)",
                                             editorNaming ? "Editor" : "MIDIIN3 (Mirel)", onBlock);

  sim::Device device(config, std::move(card));
  if (medium) device.setCardMedium(&*medium);
  sim::Responder responder(device);
  sim::CommandInterpreter commands(device, responder);
  const auto start = Clock::now();
  const auto elapsed = [&] {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
  };
  const auto writeLog = [&](const std::string& line) {
    if (!log) return;
    *log << line << "\n";
    log->flush();
  };

  responder.setOnSend([&](const midi::Message& block) { ports->send(block); });
  responder.setOnTraffic([&](sim::Direction direction, const midi::Message& block) {
    writeLog(sim::trafficLine(device.now(), direction, block));
  });
  responder.setOnPortsChanged([&](bool present) {
    writeLog(sim::eventLine(device.now(), present ? "ports-back" : "ports-gone"));
    if (options.connect) {
      // Behind a gadget's port the cable is the gadget's, plugged through its UDC; the
      // link stays, and the device only stops answering and listening meanwhile.
      std::cerr << (present ? "mirel-sim: replugged: answering again\n"
                            : "mirel-sim: unplugged: not answering (the port it is behind stays)\n");
      return;
    }
    if (!present) {
      ports->close();
      std::cerr << "mirel-sim: ports gone\n";
      return;
    }
    std::string error;
    if (ports->open(error)) {
      std::cerr << "mirel-sim: ports back\n";
    } else {
      std::cerr << "mirel-sim: ports cannot be opened again: " << error << "\n";
    }
  });

  std::string error;
  if (!ports->open(error)) {
    std::cerr << "mirel-sim: cannot open the ports: " << error << "\n";
    return 1;
  }
  std::cerr << "mirel-sim: " << device.model().name() << " firmware " << device.firmware() << " on "
            << ports->describe() << "\n";
  writeLog(sim::eventLine(0, "ports-ready"));

  std::atomic<bool> stop{false};
  std::thread signalThread(watchSignals, std::ref(queue), std::cref(stop));
  std::thread stdinThread;
  if (options.readStdin) stdinThread = std::thread(readStdin, std::ref(queue), std::cref(stop));

  sim::CommandScheduler scheduler(responder, commands, out);
  scheduler.setScript(std::move(script));
  // The pump: the device's clock follows the real one; commands and the device's own
  // doings run when due, blocks and typed lines as they come.
  bool running = true;
  while (running && scheduler.advanceTo(elapsed())) {
    for (auto& event : queue.take(start + std::chrono::milliseconds(scheduler.nextWake()))) {
      if (!scheduler.advanceTo(elapsed())) {
        running = false;
      } else if (const auto* received = std::get_if<Received>(&event)) {
        scheduler.received(received->block);
      } else if (const auto* typed = std::get_if<Typed>(&event)) {
        running = scheduler.typed(typed->line);
      } else if (const auto* news = std::get_if<News>(&event)) {
        std::cerr << "mirel-sim: " << news->line << "\n";
      } else {
        running = false;
      }
      if (!running) break;
    }
  }

  stop = true;
  signalThread.join();
  if (stdinThread.joinable()) stdinThread.join();
  responder.setOnPortsChanged(nullptr);
  ports->close();
  writeLog(sim::eventLine(elapsed(), "stopped"));
  std::cerr << "mirel-sim: stopped\n";
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  std::string error;
  const auto options = sim::parseOptions(args, error);
  if (!options) {
    std::cerr << "mirel-sim: " << error << "\n";
    return 2;
  }
  if (options->help) {
    std::cout << sim::usage();
    return 0;
  }
  if (options->version) {
    std::cout << product::versionText("mirel-sim");
    return 0;
  }
  return run(*options);
}
