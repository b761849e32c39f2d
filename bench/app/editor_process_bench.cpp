// The real editor program as a user runs it, against the least that any program with
// a window and the same JACK ports costs: start-up times, and what the editor costs
// while it sits connected to a device.
//
// On a private JACK server (jackd -S -t 5000, dummy driver, 48 kHz, 128-frame periods)
// with mirel-sim as a MirelMax with its built-in card:
// 1. mirel-editor (offscreen) starts: the time from starting the process to its first
//    painted window and to the device initialized (its log lines). Then, connected,
//    with the keep-alive running, its clock ticking and a pad playing on the device (the
//    pad's button blinking), it is measured for N seconds: CPU time (utime + stime),
//    and at the end its PSS with JACK's shared memory (/dev/shm) counted apart.
// 2. The references, side by side: an empty Qt Widgets window (bench_empty_window,
//    offscreen, as big as the editor's) and a plain JACK MIDI client with one input
//    and one output port connected to the simulator's ports (bench_plain_jack_client):
//    the window's time to its first paint, and the same N seconds' CPU time and the
//    PSS of the two together.
// Where perf counters work (`perf stat -e instructions`), the instructions of both too.
//
// Run by hand: build/<preset>/bin/bench_editor_process [--seconds N] [--keep]
// (N default 20; --keep leaves the programs' output in /tmp/mirel-bench-<pid>, which a
// failed run always does)

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/first_paint_log.h"
#include "bench_table.h"
#include "process_figures.h"
#include "support/jack/jack_server.h"
#include "support/process/child_process.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;
using test_support::ChildProcess;
namespace fs = std::filesystem;

// The editor's log line once the device is initialized and the keep-alive runs.
constexpr const char* kInitializedLine = "DeviceKeepAliveService: isEnabled = true";
// After start-up, before measuring: the initialization's last replies, fonts and
// caches settle.
constexpr auto kSettle = 2s;

double msSince(Clock::time_point start) { return std::chrono::duration<double, std::milli>(Clock::now() - start).count(); }

// Reads what another process appends to its output file, a line at a time.
class OutputWatch {
 public:
  explicit OutputWatch(std::string path) : path_(std::move(path)) {}

  // Whether a line starting with `prefix` has been written (read anew from where the
  // last call stopped).
  bool has(const std::string& prefix) {
    std::ifstream in(path_, std::ios::binary);
    in.seekg(static_cast<std::streamoff>(offset_));
    std::ostringstream added;
    added << in.rdbuf();
    offset_ += added.str().size();
    partial_ += added.str();
    for (std::size_t end = partial_.find('\n'); end != std::string::npos; end = partial_.find('\n')) {
      lines_.push_back(partial_.substr(0, end));
      partial_.erase(0, end + 1);
    }
    for (const auto& line : lines_)
      if (line.rfind(prefix, 0) == 0) return true;
    return false;
  }

  // Polls every millisecond until has(prefix) or `limit` has passed; the time it was
  // seen in ms since `start`, or none.
  std::optional<double> waitFor(const std::string& prefix, Clock::time_point start, std::chrono::milliseconds limit) {
    const auto deadline = start + limit;
    while (!has(prefix)) {
      if (Clock::now() > deadline) return std::nullopt;
      std::this_thread::sleep_for(1ms);
    }
    return msSince(start);
  }

  std::string tail() const {
    std::string text;
    for (std::size_t i = lines_.size() > 15 ? lines_.size() - 15 : 0; i < lines_.size(); ++i) text += lines_[i] + "\n";
    return text + partial_;
  }

 private:
  std::string path_;
  std::size_t offset_ = 0;
  std::string partial_;
  std::vector<std::string> lines_;
};

// `perf stat -e instructions`, where this machine counts them (virtual machines often
// do not).
bool perfCountsInstructions(const std::string& folder) {
  if (test_support::findProgram("perf").empty()) return false;
  ChildProcess::Options options;
  options.outputFile = folder + "/perf-probe.out";
  auto perf = ChildProcess::start({"perf", "stat", "-x,", "-e", "instructions", "true"}, options);
  if (!perf || !perf->waitForExit(10s)) return false;
  std::ifstream in(options.outputFile);
  for (std::string line; std::getline(in, line);)
    if (line.find(",instructions") != std::string::npos) return !line.empty() && std::isdigit(static_cast<unsigned char>(line[0]));
  return false;
}

// One measured process over the idle window.
struct Figures {
  std::string name;
  double cpuSeconds = 0;     // utime + stime
  double threadsRun = 0;     // its threads' run time
  bench::Memory memory;
  std::optional<double> instructions;
};

// Measures `pids` side by side for `seconds`.
std::optional<std::vector<Figures>> measureIdle(const std::vector<std::pair<std::string, pid_t>>& processes,
                                                std::chrono::seconds seconds, bool perf, const std::string& folder) {
  std::vector<bench::CpuTime> before;
  std::vector<std::optional<ChildProcess>> counters;
  for (const auto& [name, pid] : processes) {
    const auto cpu = bench::readCpuTime(pid);
    if (!cpu) return std::nullopt;
    before.push_back(*cpu);
    if (perf) {
      ChildProcess::Options options;
      options.outputFile = folder + "/perf-" + name + ".out";
      counters.push_back(ChildProcess::start({"perf", "stat", "-x,", "-e", "instructions", "-p", std::to_string(pid),
                                              "sleep", std::to_string(seconds.count())},
                                             options));
    }
  }
  std::this_thread::sleep_for(seconds);
  std::vector<Figures> figures;
  for (std::size_t i = 0; i < processes.size(); ++i) {
    const auto cpu = bench::readCpuTime(processes[i].second);
    const auto memory = bench::readMemory(processes[i].second);
    if (!cpu || !memory) return std::nullopt;
    Figures f;
    f.name = processes[i].first;
    f.cpuSeconds = cpu->utimeStime - before[i].utimeStime;
    f.threadsRun = cpu->threadsRun - before[i].threadsRun;
    f.memory = *memory;
    figures.push_back(f);
  }
  for (std::size_t i = 0; i < counters.size(); ++i) {
    if (!counters[i] || !counters[i]->waitForExit(10s)) continue;
    std::ifstream in(folder + "/perf-" + processes[i].first + ".out");
    for (std::string line; std::getline(in, line);)
      if (line.find(",instructions") != std::string::npos && !line.empty() && std::isdigit(static_cast<unsigned char>(line[0])))
        figures[i].instructions = std::stod(line.substr(0, line.find(',')));
  }
  return figures;
}

Figures sum(const std::vector<Figures>& all) {
  Figures total;
  for (const auto& f : all) {
    total.cpuSeconds += f.cpuSeconds;
    total.threadsRun += f.threadsRun;
    total.memory.pssKb += f.memory.pssKb;
    total.memory.shmPssKb += f.memory.shmPssKb;
    total.memory.shmRssKb += f.memory.shmRssKb;
    if (f.instructions) total.instructions = total.instructions.value_or(0) + *f.instructions;
  }
  return total;
}

void printFigures(const Figures& f, double seconds) {
  std::printf("  %-22s CPU %.3f s utime+stime (%.2f %% of a core), threads ran %.3f s; PSS %.1f MB, of which "
              "JACK shm %.1f MB (RSS %.1f MB)",
              f.name.c_str(), f.cpuSeconds, 100 * f.cpuSeconds / seconds, f.threadsRun, f.memory.pssKb / 1024,
              f.memory.shmPssKb / 1024, f.memory.shmRssKb / 1024);
  if (f.instructions) std::printf("; %.3g instructions", *f.instructions);
  std::printf("\n");
}

double ratio(double editor, double reference) { return reference > 0 ? editor / reference : INFINITY; }

// Ends a child as a user's session does (SIGTERM); whether it ended cleanly.
bool stopCleanly(std::optional<ChildProcess>& child) {
  if (!child) return true;
  child->stop();
  const auto status = child->status();
  child.reset();
  return status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0;
}

int fail(const std::string& what, const std::string& folder) {
  std::fprintf(stderr, "%s (the programs' output is in %s)\n", what.c_str(), folder.c_str());
  return 1;
}

// A child program whose output goes to `outputFile` and that dies with this one.
ChildProcess::Options killedWithUs(const std::string& outputFile) {
  ChildProcess::Options options;
  options.outputFile = outputFile;
  options.deathSignal = SIGKILL;
  return options;
}

}  // namespace

int main(int argc, char** argv) {
  std::chrono::seconds seconds{20};
  bool keep = false;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--seconds") == 0 && i + 1 < argc) {
      seconds = std::chrono::seconds(std::max(1, std::atoi(argv[++i])));
    } else if (std::strcmp(argv[i], "--keep") == 0) {
      keep = true;
    } else {
      std::fprintf(stderr, "usage: %s [--seconds N] [--keep]\n", argv[0]);
      return 2;
    }
  }
  const double window = static_cast<double>(seconds.count());
  const std::string folder = (fs::temp_directory_path() / ("mirel-bench-" + std::to_string(::getpid()))).string();
  fs::create_directories(folder);
  setenv("QT_QPA_PLATFORM", "offscreen", 1);

  jack_test::JackServer::Options serverOptions;
  serverOptions.name = "mirel-bench";
  serverOptions.period = 128;
  auto server = jack_test::JackServer::start(serverOptions);
  if (!server->running()) return fail("no JACK server: " + server->error(), folder);
  if (!server->started()) std::printf("note: a JACK server named %s was already running; it is used as it is\n",
                                      server->name().c_str());
  const bool perf = perfCountsInstructions(folder);

  // The device.
  const std::string device = "MirelBench" + std::to_string(::getpid());
  ChildProcess::Options simOptions = killedWithUs(folder + "/sim.out");
  simOptions.inputPipe = true;
  std::optional<ChildProcess> sim = ChildProcess::start(
      {MIREL_SIM_PATH, "--model", "mirelMax", "--midi", "jack", "--client-name", device}, simOptions);
  OutputWatch simOutput(simOptions.outputFile);
  if (!sim || !simOutput.waitFor("mirel-sim:", Clock::now(), 20s)) return fail("mirel-sim did not start", folder);

  // 1. The editor.
  const ChildProcess::Options editorOptions = killedWithUs(folder + "/editor.log");
  OutputWatch editorLog(editorOptions.outputFile);
  const auto editorStart = Clock::now();
  std::optional<ChildProcess> editor = ChildProcess::start({MIREL_EDITOR_PATH}, editorOptions);
  if (!editor) return fail("mirel-editor did not start", folder);
  const auto editorPaint = editorLog.waitFor(app::kFirstPaintLine, editorStart, 60s);
  const auto editorInitialized = editorLog.waitFor(kInitializedLine, editorStart, 60s);
  if (!editorPaint || !editorInitialized)
    return fail("the editor did not " + std::string(editorPaint ? "initialize the device" : "paint its window") +
                    "; the end of its log:\n" + editorLog.tail(),
                folder);
  sim->write("set playMode 0 1\npress 0\n");  // pad 1 plays until released: its button blinks
  std::this_thread::sleep_for(kSettle);
  const auto editorFigures = measureIdle({{"mirel-editor", editor->pid()}}, seconds, perf, folder);
  if (!editorFigures) return fail("the editor ended while it was measured; the end of its log:\n" + editorLog.tail(), folder);
  const bool editorClean = stopCleanly(editor);

  // 2. The references, side by side.
  const ChildProcess::Options windowOptions = killedWithUs(folder + "/empty-window.out");
  OutputWatch windowOutput(windowOptions.outputFile);
  const auto windowStart = Clock::now();
  std::optional<ChildProcess> emptyWindow = ChildProcess::start({BENCH_EMPTY_WINDOW_PATH}, windowOptions);
  const auto windowPaint = emptyWindow ? windowOutput.waitFor(app::kFirstPaintLine, windowStart, 60s) : std::nullopt;
  if (!windowPaint) return fail("the empty window did not paint", folder);
  const ChildProcess::Options clientOptions = killedWithUs(folder + "/plain-client.out");
  OutputWatch clientOutput(clientOptions.outputFile);
  std::optional<ChildProcess> client = ChildProcess::start({BENCH_PLAIN_CLIENT_PATH, device}, clientOptions);
  if (!client || !clientOutput.waitFor("connected", Clock::now(), 20s))
    return fail("the plain JACK client did not connect:\n" + clientOutput.tail(), folder);
  std::this_thread::sleep_for(kSettle);
  const auto referenceFigures = measureIdle(
      {{"empty Qt window", emptyWindow->pid()}, {"plain JACK client", client->pid()}}, seconds, perf, folder);
  if (!referenceFigures) return fail("a reference program ended while it was measured", folder);
  const bool windowClean = stopCleanly(emptyWindow);
  const bool clientClean = stopCleanly(client);

  sim->write("quit\n");
  sim->waitForExit(10s);
  sim.reset();

  const Figures& ed = editorFigures->front();
  const Figures reference = sum(*referenceFigures);
  std::printf("editor process on JACK (48 kHz, 128-frame periods) with mirel-sim as a MirelMax%s\n",
              perf ? "" : "; perf counts no instructions here, CPU time from /proc only");
  std::printf("start to first paint: editor %.0f ms, empty window %.0f ms; editor to initialized %.0f ms\n",
              *editorPaint, *windowPaint, *editorInitialized);
  std::printf("idle while connected, %d s:\n", static_cast<int>(window));
  printFigures(ed, window);
  for (const auto& f : *referenceFigures) printFigures(f, window);
  if (!editorClean || !windowClean || !clientClean) std::printf("note: a program did not end cleanly on SIGTERM\n");

  const double edPss = (ed.memory.pssKb - ed.memory.shmPssKb) / 1024;
  const double refPss = (reference.memory.pssKb - reference.memory.shmPssKb) / 1024;
  bench::printRow("idle while connected: CPU (utime+stime)",
                  bench::figure("%.2f %% of a core", 100 * ed.cpuSeconds / window),
                  bench::figure("%.2f %% (window + JACK client)", 100 * reference.cpuSeconds / window),
                  ratio(ed.cpuSeconds, reference.cpuSeconds), "≤ 1.5×");
  if (ed.instructions && reference.instructions)
    bench::printRow("idle while connected: instructions", bench::figure("%.3g", *ed.instructions),
                    bench::figure("%.3g (window + JACK client)", *reference.instructions),
                    ratio(*ed.instructions, *reference.instructions), "≤ 1.5×");
  bench::printRow("idle while connected: PSS without JACK shm",
                  bench::figure("%.1f MB (+ %.1f MB shm)", edPss, ed.memory.shmPssKb / 1024),
                  bench::figure("%.1f MB (+ %.1f MB shm; window + JACK client)", refPss, reference.memory.shmPssKb / 1024),
                  ratio(edPss, refPss), "≤ 1.5×");
  bench::printRow("start → first paint (offscreen)", bench::figure("%.0f ms", *editorPaint),
                  bench::figure("%.0f ms (empty window)", *windowPaint), ratio(*editorPaint, *windowPaint), "—");
  bench::printRow("start → initialized (MirelMax, built-in card)", bench::figure("%.0f ms", *editorInitialized),
                  bench::figure("%.0f ms (empty window's first paint)", *windowPaint),
                  ratio(*editorInitialized, *windowPaint), "—");
  if (keep) {
    std::printf("the programs' output is in %s\n", folder.c_str());
  } else {
    fs::remove_all(folder);
  }
  return 0;
}
