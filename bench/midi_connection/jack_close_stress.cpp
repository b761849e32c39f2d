// Counts crashes while MIDI ports close on a real JACK server: the editor's port layer
// (the plug-in's MidiDeviceManager with the Linux backend) opens the device's ports,
// exchanges traffic and closes them again, in every order the editor uses (disconnect,
// device unplugged under open ports, reconnect, editor exit with ports open), while
// other device clients come and go and the machine is loaded. In "sim" mode the
// device is mirel-sim itself, unplugged and replugged under traffic, then quit.
//
//   jack_close_stress [--mode editor|sim] [--cycles N] [--batch N] [--load N]
//
// Every batch of cycles runs in a worker process of its own, so a crash ends only
// that batch: the report counts crashes (a worker or a simulator killed by a signal)
// and hangs (a cycle that did not end within a minute) per thousand cycles. Exit
// status 0 when none happened.

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <poll.h>
#include <string>
#include <thread>
#include <vector>

#include "midi_connection/native/backends/linux/linux_backend.h"
#include "midi_connection/native/jack_device.h"
#include "midi_connection/native/midi_device_manager.h"
#include "support/jack/jack_server.h"

namespace {

using namespace std::chrono_literals;
using midi_connection::MidiDeviceManager;
using midi_connection::testing::LoopbackDevice;
using Clock = std::chrono::steady_clock;

struct Options {
  std::string mode = "editor";
  int cycles = 1000;
  int batch = 50;
  int load = 2;
};

bool waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit) {
  return jack_test::JackServer::waitUntil(condition, limit);
}

// The handle id of the first port of `direction` whose name contains `client` and
// "Editor".
std::optional<std::string> devicePort(MidiDeviceManager& manager, std::int64_t direction, const std::string& client) {
  for (const auto& [handleId, name] : manager.GetMidiDevices(direction)) {
    if (name.find(client) != std::string::npos && name.find("Editor") != std::string::npos) return handleId;
  }
  return std::nullopt;
}

std::vector<std::uint8_t> sysex(std::size_t size, int seed) {
  std::vector<std::uint8_t> block(size);
  for (std::size_t i = 0; i < size; ++i) block[i] = static_cast<std::uint8_t>((i + static_cast<std::size_t>(seed)) % 0x7F);
  block.front() = 0xF0;
  block.back() = 0xF7;
  return block;
}

// The editor's end: a manager whose message callback counts blocks.
struct Editor {
  Editor() : manager(midi_connection::linux_backend::makeLinuxBackend(), nullptr) {
    manager.SetMessageCallback([this](const std::string& handleId) {
      if (manager.GetReceivedData(handleId)) ++received;
    });
  }
  MidiDeviceManager manager;
  std::atomic<int> received{0};
};

// Other device clients coming and going for as long as this lives.
class Churn {
 public:
  Churn()
      : thread_([this] {
          int round = 0;
          while (!stop_) {
            auto other = std::make_unique<LoopbackDevice>();
            other->send({0x90, static_cast<std::uint8_t>(round % 100), 0x40});
            std::this_thread::sleep_for(std::chrono::milliseconds(3 + round % 11));
            other.reset();
            ++round;
          }
        }) {}
  ~Churn() {
    stop_ = true;
    thread_.join();
  }

 private:
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

// One cycle of the editor's port life: the device comes, its ports open, blocks go
// both ways, and everything closes in the order `variant` picks.
void editorCycle(std::unique_ptr<Editor>& editor, int cycle) {
  if (!editor) editor = std::make_unique<Editor>();
  auto device = std::make_unique<LoopbackDevice>();
  std::optional<std::string> input;
  std::optional<std::string> output;
  waitUntil(
      [&] {
        input = devicePort(editor->manager, 0, "Mirel");
        output = devicePort(editor->manager, 1, "Mirel");
        return input && output;
      },
      5s);
  if (input && output) {
    editor->manager.Connect(*input, 0);
    editor->manager.Connect(*output, 1);
    for (int i = 0; i < 4; ++i) {
      const int before = editor->received.load();
      editor->manager.SendMessage(*output, sysex(static_cast<std::size_t>(15 + 700 * i), cycle + i));
      device->send({0xB0, 0x07, static_cast<std::uint8_t>(i)});
      waitUntil([&] { return editor->received.load() >= before + 2; }, 200ms);
    }
  }
  switch (cycle % 4) {
    case 0:  // the editor disconnects, then the device goes
      if (input) editor->manager.Disconnect(*input, 0);
      if (output) editor->manager.Disconnect(*output, 1);
      device.reset();
      break;
    case 1:  // the device is unplugged under open ports
      device.reset();
      if (output) editor->manager.SendMessage(*output, sysex(20, cycle));
      if (input) editor->manager.Disconnect(*input, 0);
      if (output) editor->manager.Disconnect(*output, 1);
      break;
    case 2:  // reconnect (close and open again), unplug, then the editor exits
      if (input) editor->manager.Connect(*input, 0);
      if (output) editor->manager.Connect(*output, 1);
      if (output) editor->manager.SendMessage(*output, sysex(30, cycle));
      device.reset();
      editor.reset();
      break;
    default:  // the editor exits (or sleeps) with the device's ports open
      if (output) editor->manager.SendMessage(*output, sysex(40, cycle));
      editor.reset();
      device.reset();
      break;
  }
}

// Starts `argv` with its output discarded; it gets SIGKILL when this process ends.
pid_t spawnChild(const std::vector<std::string>& argv, int* inputFd) {
  int fds[2];
  if (pipe(fds) != 0) return -1;
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  const pid_t parent = getpid();
  const pid_t pid = fork();
  if (pid == 0) {
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != parent) _exit(127);
    dup2(fds[0], STDIN_FILENO);
    close(fds[0]);
    close(fds[1]);
    if (const char* quietOutput = std::getenv("STRESS_SIM_OUTPUT")) {
      (void)quietOutput;
    } else {
      const int none = ::open("/dev/null", O_WRONLY);
      dup2(none, STDOUT_FILENO);
      dup2(none, STDERR_FILENO);
    }
    execv(args[0], args.data());
    _exit(127);
  }
  close(fds[0]);
  *inputFd = fds[1];
  return pid;
}

// One cycle with mirel-sim as the device: its ports appear, the editor opens them,
// the simulator is unplugged and replugged three times under traffic, the editor
// closes, the simulator quits. 'S' when the simulator died of a signal.
char simCycle(std::unique_ptr<Editor>& editor, int cycle) {
#ifdef MIREL_SIM_PATH
  if (!editor) editor = std::make_unique<Editor>();
  const std::string client = "StressSim" + std::to_string(getpid()) + "x" + std::to_string(cycle);
  int input = -1;
  const pid_t sim = spawnChild({MIREL_SIM_PATH, "--client-name", client}, &input);
  if (sim < 0) return 'E';
  auto command = [&](const std::string& line) { return ::write(input, line.data(), line.size()) > 0; };
  const std::vector<std::uint8_t> identity{0xF0, 0x7E, 0x00, 0x06, 0x01, 0xF7};
  std::optional<std::string> in;
  std::optional<std::string> out;
  for (int plug = 0; plug < 3; ++plug) {
    waitUntil(
        [&] {
          in = devicePort(editor->manager, 0, client);
          out = devicePort(editor->manager, 1, client);
          return in && out;
        },
        5s);
    if (in && out) {
      editor->manager.Connect(*in, 0);
      editor->manager.Connect(*out, 1);
      for (int i = 0; i < 3; ++i) {
        const int before = editor->received.load();
        editor->manager.SendMessage(*out, identity);
        waitUntil([&] { return editor->received.load() > before; }, 200ms);
      }
    }
    command(plug % 2 == 0 ? "unplug\n" : "press 0\n+0 unplug\n");
    waitUntil([&] { return !devicePort(editor->manager, 1, client); }, 5s);
    if (in) editor->manager.Disconnect(*in, 0);
    if (out) editor->manager.Disconnect(*out, 1);
    command("replug\n");
  }
  command("quit\n");
  ::close(input);
  int status = 0;
  const bool ended = waitUntil([&] { return waitpid(sim, &status, WNOHANG) == sim; }, 20s);
  if (!ended) {
    kill(sim, SIGKILL);
    waitpid(sim, &status, 0);
    return 'H';
  }
  if (cycle % 5 == 4) editor.reset();
  return WIFSIGNALED(status) ? 'S' : '.';
#else
  (void)editor;
  (void)cycle;
  return 'E';
#endif
}

// A worker: runs `count` cycles from `first`, writing one byte per cycle done to
// `report` ('.' fine, 'S' simulator crash, 'H' simulator hang), then ends the way
// the editor ends.
[[noreturn]] void worker(const Options& options, int first, int count, int report) {
  std::unique_ptr<Editor> editor;
  {
    std::optional<Churn> churn;
    if (options.mode == "editor") churn.emplace();
    for (int cycle = first; cycle < first + count; ++cycle) {
      char outcome = '.';
      if (options.mode == "editor") {
        editorCycle(editor, cycle);
      } else {
        outcome = simCycle(editor, cycle);
      }
      if (::write(report, &outcome, 1) != 1) _exit(3);
    }
  }
  editor.reset();
  std::exit(0);
}

// Busy processes that keep every core loaded while the run lasts.
std::vector<pid_t> startLoad(int count) {
  std::vector<pid_t> pids;
  const pid_t parent = getpid();
  for (int i = 0; i < count; ++i) {
    const pid_t pid = fork();
    if (pid == 0) {
      prctl(PR_SET_PDEATHSIG, SIGKILL);
      if (getppid() != parent) _exit(0);
      std::atomic<unsigned long> spin{0};
      for (;;) spin.fetch_add(1, std::memory_order_relaxed);
    }
    if (pid > 0) pids.push_back(pid);
  }
  return pids;
}

Options parse(int argc, char** argv) {
  Options options;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string key = argv[i];
    const std::string value = argv[i + 1];
    if (key == "--mode") options.mode = value;
    else if (key == "--cycles") options.cycles = std::atoi(value.c_str());
    else if (key == "--batch") options.batch = std::atoi(value.c_str());
    else if (key == "--load") options.load = std::atoi(value.c_str());
    else {
      std::fprintf(stderr, "usage: %s [--mode editor|sim] [--cycles N] [--batch N] [--load N]\n", argv[0]);
      std::exit(2);
    }
  }
  return options;
}

}  // namespace

int main(int argc, char** argv) {
  const Options options = parse(argc, argv);
  auto server = jack_test::JackServer::start();
  if (!server->running()) {
    std::fprintf(stderr, "no JACK server: %s\n", server->error().c_str());
    return 2;
  }
  const std::vector<pid_t> load = startLoad(options.load);

  int done = 0;
  int workerCrashes = 0;
  int simCrashes = 0;
  int hangs = 0;
  std::map<int, int> signals;
  const auto started = Clock::now();
  while (done < options.cycles) {
    const int count = std::min(options.batch, options.cycles - done);
    int fds[2];
    if (pipe(fds) != 0) return 2;
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid == 0) {
      prctl(PR_SET_PDEATHSIG, SIGKILL);  // a worker never outlives the run
      if (getppid() != parent) _exit(0);
      close(fds[0]);
      worker(options, done, count, fds[1]);
    }
    close(fds[1]);
    int finished = 0;
    bool hung = false;
    for (;;) {
      pollfd fd{fds[0], POLLIN, 0};
      const int ready = poll(&fd, 1, 60000);
      if (ready == 0) {
        hung = true;
        break;
      }
      char outcome = 0;
      if (::read(fds[0], &outcome, 1) != 1) break;
      ++finished;
      if (outcome == 'S') ++simCrashes;
      if (outcome == 'H') ++hangs;
    }
    close(fds[0]);
    int status = 0;
    if (hung) {
      // Where it hangs, for the record (gdb, when present), then away with it.
      const std::string dump = "/tmp/jack_close_stress_hang_" + std::to_string(pid) + ".txt";
      const std::string command = "gdb -p " + std::to_string(pid) +
                                  " -batch -ex 'thread apply all bt' >" + dump + " 2>&1 </dev/null";
      if (std::system(command.c_str()) == 0) std::fprintf(stderr, "\nhang: stacks in %s\n", dump.c_str());
      kill(pid, SIGKILL);
      ++hangs;
    }
    waitpid(pid, &status, 0);
    if (!hung && WIFSIGNALED(status)) {
      ++workerCrashes;
      ++signals[WTERMSIG(status)];
    }
    // A batch that crashed counts the cycle it crashed in as done, so a crash is
    // never retried forever.
    done += std::max(finished + ((hung || WIFSIGNALED(status)) && finished < count ? 1 : 0), 1);
    std::fprintf(stderr, "\r%d/%d cycles, %d crashes, %d hangs", done, options.cycles, workerCrashes + simCrashes,
                 hangs);
  }
  for (pid_t pid : load) {
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
  }
  const double seconds = std::chrono::duration<double>(Clock::now() - started).count();
  const int crashes = workerCrashes + simCrashes;
  std::fprintf(stderr, "\n");
  std::printf("mode %s, load %d: %d cycles in %.0f s: %d crashes (editor process %d, simulator %d), %d hangs; "
              "%.1f crashes per 1000 cycles\n",
              options.mode.c_str(), options.load, done, seconds, crashes, workerCrashes, simCrashes, hangs,
              1000.0 * crashes / done);
  for (const auto& [signal, count] : signals) std::printf("  editor process killed by %s: %d\n", strsignal(signal), count);
  return crashes == 0 && hangs == 0 ? 0 : 1;
}
