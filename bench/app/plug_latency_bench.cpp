// How soon the editor program speaks to a device that is plugged in: from the moment
// the device's ports are back to the first identity request the device receives, read
// off the simulator's own traffic log (both times on its clock).
//
// On a private JACK server with mirel-sim as a MirelMax, the editor (offscreen) is
// started and left to initialize the device; then, round after round:
// - plug: the device is unplugged, left out for 2.5 s (the editor has seen it go), and
//   plugged in again;
// - quick replug: the device is unplugged and plugged in again 300 ms later, quicker
//   than a once-a-second look at the port counts can see.
// Before each round the device has been initialized and left alone for 2 s. An editor
// that does not see a quick replug within 30 s ends the quick rounds there.
// The reference is the editor's own wait for a burst of port news to end (500 ms): no
// editor that waits for it can answer a plug sooner.
//
// On the route a real device takes on Linux (--gadget, inside the real-kernel harness:
// tests/kernel/cases/bench_kernel.sh), the device is a USB MIDI gadget with mirel-sim
// behind it, plugged by binding the gadget to its USB port: from that moment, on this
// program's clock, to the first identity request in the simulator's traffic log (seen
// within a millisecond of its writing).
//
// Run by hand: build/<preset>/bin/bench_plug_latency [--rounds N] [--editor PATH] [--keep]
//   [--gadget UDC_FILE UDC --sim-log FILE]
// (N default 5 of each; --editor measures another build's mirel-editor, such as an
// older one, with this build's simulator; --keep leaves the programs' output in
// /tmp/mirel-plug-<pid>, which a failed run always does; --gadget: the gadget's UDC
// file and the port it binds to, and the traffic log of the simulator behind it, which
// is already running)

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "bench_table.h"
#include "support/jack/jack_server.h"
#include "support/process/child_process.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using test_support::ChildProcess;
namespace fs = std::filesystem;

// The editor's log line once the device is initialized and the keep-alive runs.
constexpr const char* kInitializedLine = "DeviceKeepAliveService: isEnabled = true";
// The editor's wait for a burst of port news to end.
constexpr double kDebounceMs = 500;

std::vector<std::string> readLines(const std::string& path) {
  std::vector<std::string> lines;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

int countLines(const std::string& path, const std::string& text) {
  const auto lines = readLines(path);
  return static_cast<int>(std::count_if(lines.begin(), lines.end(),
                                        [&](const std::string& line) { return line.find(text) != std::string::npos; }));
}

// The "t" of a traffic log line ({"t":1021,...}).
std::optional<double> timeOf(const std::string& line) {
  const std::size_t at = line.find("\"t\":");
  if (at == std::string::npos) return std::nullopt;
  return std::strtod(line.c_str() + at + 4, nullptr);
}

bool isIdentityRequest(const std::string& line) {
  return line.find("\"dir\":\"in\"") != std::string::npos && line.find("\"bytes\":\"F0 7E ") != std::string::npos &&
         line.find(" 06 01 F7\"") != std::string::npos;
}

// From the `round`-th "ports-back" event (1-based) of the simulator's log to the first
// identity request after it, in ms; none while either has not happened.
std::optional<double> plugToIdentity(const std::string& simLog, int round) {
  int backs = 0;
  std::optional<double> back;
  for (const auto& line : readLines(simLog)) {
    if (!back) {
      if (line.find("\"event\":\"ports-back\"") != std::string::npos && ++backs == round) back = timeOf(line);
      continue;
    }
    if (isIdentityRequest(line)) {
      const auto t = timeOf(line);
      if (t) return *t - *back;
    }
  }
  return std::nullopt;
}

template <class Condition>
bool waitUntil(Condition condition, std::chrono::milliseconds limit) {
  const auto deadline = Clock::now() + limit;
  while (!condition()) {
    if (Clock::now() > deadline) return false;
    std::this_thread::sleep_for(1ms);
  }
  return true;
}

// The device's cable, as each way of plugging it measures a plug.
class Cable {
 public:
  virtual ~Cable() = default;
  virtual void unplug() = 0;
  virtual void plug() = 0;
  // Out and back in after 300 ms.
  virtual void quickReplug() = 0;
  // From the latest plug to the first identity request after it, in ms; none while
  // there is none.
  virtual std::optional<double> latency() = 0;
};

// mirel-sim on JACK, told to unplug and replug: both times from its own traffic log.
class SimulatorCable final : public Cable {
 public:
  SimulatorCable(ChildProcess& sim, std::string simLog) : sim_(sim), simLog_(std::move(simLog)) {}
  void unplug() override { sim_.write("unplug\n"); }
  void plug() override {
    sim_.write("replug\n");
    ++backs_;
  }
  void quickReplug() override {
    sim_.write("unplug\n+300 replug\n");
    ++backs_;
  }
  std::optional<double> latency() override { return plugToIdentity(simLog_, backs_); }

 private:
  ChildProcess& sim_;
  std::string simLog_;
  int backs_ = 0;
};

// A USB gadget bound to and unbound from its port: the plug's time on our clock, the
// request's when its line appears in the simulator's traffic log.
class GadgetCable final : public Cable {
 public:
  GadgetCable(std::string udcFile, std::string udc, std::string simLog)
      : udcFile_(std::move(udcFile)), udc_(std::move(udc)), simLog_(std::move(simLog)) {}
  void unplug() override { write(""); }
  void plug() override {
    requestsBefore_ = requests();
    listedAfter_.reset();
    pluggedAt_ = Clock::now();
    write(udc_);
  }
  void quickReplug() override {
    unplug();
    std::this_thread::sleep_for(300ms);
    plug();
  }
  std::optional<double> latency() override {
    if (!listedAfter_ && deviceClientListed()) listedAfter_ = sincePlug();
    if (requests() <= requestsBefore_) return std::nullopt;
    return sincePlug();
  }
  // When the kernel had listed the device's sequencer client, after the latest plug.
  std::optional<double> listedAfter() const { return listedAfter_; }

 private:
  void write(const std::string& value) {
    std::ofstream out(udcFile_);
    out << value << "\n";
  }
  int requests() const {
    const auto lines = readLines(simLog_);
    return static_cast<int>(std::count_if(lines.begin(), lines.end(), isIdentityRequest));
  }
  double sincePlug() const { return std::chrono::duration<double, std::milli>(Clock::now() - pluggedAt_).count(); }
  // The USB-MIDI driver's client of the device ("Client  20 : \"Mirel\" [Kernel Legacy]").
  static bool deviceClientListed() {
    const auto lines = readLines("/proc/asound/seq/clients");
    return std::any_of(lines.begin(), lines.end(), [](const std::string& line) {
      return line.find("Mirel") != std::string::npos && line.find("[Kernel") != std::string::npos;
    });
  }

  std::string udcFile_, udc_, simLog_;
  int requestsBefore_ = 0;
  Clock::time_point pluggedAt_;
  std::optional<double> listedAfter_;
};

struct Summary {
  double min = 0, median = 0, max = 0;
};

Summary summarize(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return {values.front(), values[values.size() / 2], values.back()};
}

ChildProcess::Options killedWithUs(const std::string& outputFile) {
  ChildProcess::Options options;
  options.outputFile = outputFile;
  options.deathSignal = SIGKILL;
  return options;
}

int fail(const std::string& what, const std::string& folder) {
  std::fprintf(stderr, "%s (the programs' output is in %s)\n", what.c_str(), folder.c_str());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  int rounds = 5;
  std::string editorPath = MIREL_EDITOR_PATH;
  bool keep = false;
  std::string udcFile, udc, externalSimLog;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--rounds") == 0 && i + 1 < argc) {
      rounds = std::max(1, std::atoi(argv[++i]));
    } else if (std::strcmp(argv[i], "--editor") == 0 && i + 1 < argc) {
      editorPath = argv[++i];
    } else if (std::strcmp(argv[i], "--keep") == 0) {
      keep = true;
    } else if (std::strcmp(argv[i], "--gadget") == 0 && i + 2 < argc) {
      udcFile = argv[++i];
      udc = argv[++i];
    } else if (std::strcmp(argv[i], "--sim-log") == 0 && i + 1 < argc) {
      externalSimLog = argv[++i];
    } else {
      udcFile.clear();
      externalSimLog = "-";
      break;
    }
  }
  if (udcFile.empty() != externalSimLog.empty()) {
    std::fprintf(stderr, "usage: %s [--rounds N] [--editor PATH] [--keep] [--gadget UDC_FILE UDC --sim-log FILE]\n",
                 argv[0]);
    return 2;
  }
  const bool gadget = !udcFile.empty();
  const std::string folder = (fs::temp_directory_path() / ("mirel-plug-" + std::to_string(::getpid()))).string();
  fs::create_directories(folder);
  setenv("QT_QPA_PLATFORM", "offscreen", 1);

  std::unique_ptr<jack_test::JackServer> server;
  std::optional<ChildProcess> sim;
  std::unique_ptr<Cable> cable;
  if (gadget) {
    cable = std::make_unique<GadgetCable>(udcFile, udc, externalSimLog);
  } else {
    jack_test::JackServer::Options serverOptions;
    serverOptions.name = "mirel-bench-plug";
    serverOptions.period = 128;
    server = jack_test::JackServer::start(serverOptions);
    if (!server->running()) return fail("no JACK server: " + server->error(), folder);
    const std::string simLog = folder + "/sim-traffic.jsonl";
    ChildProcess::Options simOptions = killedWithUs(folder + "/sim.out");
    simOptions.inputPipe = true;
    sim = ChildProcess::start({MIREL_SIM_PATH, "--model", "mirelMax", "--midi", "jack", "--client-name",
                               "MirelPlug" + std::to_string(::getpid()), "--log", simLog},
                              simOptions);
    if (!sim || !waitUntil([&] { return countLines(simLog, "ports-ready") > 0; }, 20s))
      return fail("mirel-sim did not start", folder);
    cable = std::make_unique<SimulatorCable>(*sim, simLog);
  }

  const std::string editorLog = folder + "/editor.log";
  std::optional<ChildProcess> editor = ChildProcess::start({editorPath}, killedWithUs(editorLog));
  if (!editor || !waitUntil([&] { return countLines(editorLog, kInitializedLine) >= 1; }, 60s))
    return fail("the editor did not initialize the device", folder);

  // As a hand would, the device stays in a while after each initialization.
  constexpr auto kSettled = 2s;
  constexpr auto kLimit = 30s;
  std::vector<double> plug, quick;
  std::vector<double> listed;  // the gadget's: plug → the kernel lists the device
  auto* gadgetCable = dynamic_cast<GadgetCable*>(cable.get());
  bool quickMissed = false;
  for (int round = 0; round < 2 * rounds && !quickMissed; ++round) {
    const bool isQuick = round >= rounds;
    std::this_thread::sleep_for(kSettled);
    const int initialized = countLines(editorLog, kInitializedLine);
    if (isQuick) {
      cable->quickReplug();
    } else {
      cable->unplug();
      std::this_thread::sleep_for(2500ms);
      cable->plug();
    }
    std::optional<double> latency;
    if (!waitUntil([&] { return (latency = cable->latency()).has_value(); }, kLimit)) {
      // An editor that cannot see a quick replug keeps its dead ports: there is no next
      // round to measure.
      if (isQuick) {
        quickMissed = true;
        continue;
      }
      return fail("after a plug, the device got no identity request within 30 s", folder);
    }
    (isQuick ? quick : plug).push_back(*latency);
    if (gadgetCable && gadgetCable->listedAfter()) listed.push_back(*gadgetCable->listedAfter());
    if (!waitUntil([&] { return countLines(editorLog, kInitializedLine) > initialized; }, 60s))
      return fail("the editor did not initialize the device again", folder);
  }
  editor->stop();
  if (sim) {
    sim->write("quit\n");
    sim->waitForExit(10s);
  }

  const std::string route = gadget ? " on the kernel's USB-MIDI route (gadget bound)" : "";
  // The reference: the editor's wait for port news to settle, after (on the gadget) the
  // kernel's own time to list the device once it is bound, which no program can beat.
  const double listedMs = listed.empty() ? 0 : summarize(listed).median;
  const double referenceMs = listedMs + kDebounceMs;
  const std::string reference =
      listed.empty() ? bench::figure("%.0f ms (the editor's wait for port news to settle)", kDebounceMs)
                     : bench::figure("%.0f ms (the kernel lists the device after %.0f ms, then the editor's %.0f ms wait)",
                                     referenceMs, listedMs, kDebounceMs);
  const auto report = [&](const std::string& name, const std::vector<double>& values) {
    const Summary s = summarize(values);
    std::printf("%s: %zu rounds, %.0f / %.0f / %.0f ms (min / median / max):", name.c_str(), values.size(), s.min,
                s.median, s.max);
    for (double v : values) std::printf(" %.0f", v);
    std::printf("\n");
    bench::printRow(name + route + " → first identity request", bench::figure("%.0f ms median", s.median), reference,
                    s.median / referenceMs, "—");
  };
  std::printf("editor: %s\n", editorPath.c_str());
  if (!listed.empty()) {
    const Summary l = summarize(listed);
    std::printf("the kernel listed the device's ports %.0f / %.0f / %.0f ms (min / median / max) after the plug\n",
                l.min, l.median, l.max);
  }
  report("plug", plug);
  if (quickMissed) {
    std::printf("quick replug (300 ms out): round %zu got no identity request within 30 s\n", quick.size() + 1);
    bench::printRow("quick replug (300 ms out)" + route + " → first identity request", "none within 30 s", reference,
                    INFINITY, "—");
  } else {
    report("quick replug (300 ms out)", quick);
  }
  if (keep) {
    std::printf("the programs' output is in %s\n", folder.c_str());
  } else {
    fs::remove_all(folder);
  }
  return 0;
}
