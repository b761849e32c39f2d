/*
 * Gives tests a JACK server and the means to run child processes. JackServer::ready() asks a
 * single gtest environment, which uses the server named in JACK_DEFAULT_SERVER if it answers and
 * otherwise starts its own jackd. ChildProcess owns the child's pid and the write end of its stdin
 * pipe, and stops the child when destroyed. eventually() is the polling loop behind both server
 * start-up and process exit.
 */
#include "jack_fixture.h"

#include <fcntl.h>
#include <jack/jack.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <thread>

// Passed to posix_spawnp, so that a child inherits the JACK_DEFAULT_SERVER set in ensure().
extern char** environ;

namespace sim_test {
namespace {

void quiet(const char*) {}

struct JackClient {
  jack_client_t* client = nullptr;
  JackClient() {
    jack_set_error_function(quiet);
    jack_set_info_function(quiet);
    jack_status_t status{};
    // JackNoStartServer keeps the probe from launching a server itself, which would make every
    // check succeed. Without a server, client stays null.
    client = jack_client_open("sim-test-probe", JackNoStartServer, &status);
  }
  ~JackClient() {
    if (client) jack_client_close(client);
  }
};

class JackEnvironment : public testing::Environment {
 public:
  // Does the work once and repeats the remembered result afterwards, so a failed start costs its
  // wait a single time. why has meaning when the result is false.
  bool ensure(std::string& why) {
    if (tried_) {
      why = why_;
      return ok_;
    }
    tried_ = true;
    const char* named = std::getenv("JACK_DEFAULT_SERVER");
    if (named && *named && jackServerAnswers()) return ok_ = true;
    // The pid keeps parallel test runs apart. The variable is set before the spawn because both
    // jackd and this program's later clients take the server name from it.
    const std::string name = "mirel-sim-test-" + std::to_string(::getpid());
    ::setenv("JACK_DEFAULT_SERVER", name.c_str(), 1);
    // The dummy driver needs no sound card, and --no-realtime no special privileges.
    server_ = ChildProcess::start({"jackd", "--no-realtime", "-d", "dummy", "-r", "48000", "-p", "64"},
                                  "/tmp/" + name + "-jackd.log");
    if (!server_) {
      why = why_ = "jackd cannot be started (is jackd2 installed?)";
      return false;
    }
    // A successful spawn says nothing about the server being ready, so clients are tried until one
    // opens. On failure server_ stays set and TearDown() still stops it.
    if (!eventually(jackServerAnswers)) {
      why = why_ = "jackd did not answer within 10 s; see /tmp/" + name + "-jackd.log";
      return false;
    }
    return ok_ = true;
  }

  void TearDown() override {
    if (server_) server_->stop();
    server_.reset();
  }

 private:
  bool tried_ = false;
  bool ok_ = false;
  std::string why_;
  // Empty when a server that was already running is used, so TearDown() leaves that one alone.
  std::optional<ChildProcess> server_;
};

JackEnvironment* environment() {
  static JackEnvironment* env = [] {
    auto* e = new JackEnvironment;
    testing::AddGlobalTestEnvironment(e);  // gtest owns it from here
    return e;
  }();
  return env;
}

// Registered before main() so that gtest tears the server down at the end.
[[maybe_unused]] const auto* const kRegistered = environment();

}  // namespace

std::optional<ChildProcess> ChildProcess::start(const std::vector<std::string>& argv, const std::string& outputFile) {
  int pipeFds[2];
  // O_CLOEXEC keeps the write end out of other children; a copy there would hide the end of input
  // when this side closes. The dup2 onto stdin clears the flag for the child's copy.
  if (::pipe2(pipeFds, O_CLOEXEC) != 0) return std::nullopt;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipeFds[0], STDIN_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  // Must follow the open of stdout, as it copies that descriptor so both streams share one file.
  posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = -1;
  // Returns an error number instead of setting errno, and searches PATH for the program.
  const int failed = ::posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(pipeFds[0]);
  if (failed != 0) {
    ::close(pipeFds[1]);
    return std::nullopt;
  }
  return ChildProcess(pid, pipeFds[1]);
}

// The source is left with -1 for both, so its destructor neither signals the child nor closes the
// pipe.
ChildProcess::ChildProcess(ChildProcess&& other) noexcept
    : pid_(std::exchange(other.pid_, -1)), input_(std::exchange(other.input_, -1)), exited_(other.exited_) {}

ChildProcess& ChildProcess::operator=(ChildProcess&& other) noexcept {
  if (this != &other) {
    // Ends the child held so far, which would otherwise be left running with no owner.
    stop();
    pid_ = std::exchange(other.pid_, -1);
    input_ = std::exchange(other.input_, -1);
    exited_ = other.exited_;
  }
  return *this;
}

ChildProcess::~ChildProcess() { stop(); }

bool ChildProcess::write(std::string_view text) {
  if (input_ < 0) return false;
  return ::write(input_, text.data(), text.size()) == static_cast<ssize_t>(text.size());
}

bool ChildProcess::waitForExit(std::chrono::milliseconds limit) {
  if (pid_ < 0 || exited_) return true;
  return eventually(
      [&] {
        int status = 0;
        // waitpid gives 0 while the child runs and its pid once, when it is reaped. exited_
        // records that, since the pid may then be reused.
        if (::waitpid(pid_, &status, WNOHANG) == pid_) exited_ = true;
        return exited_;
      },
      limit);
}

// Closes stdin first, then sends SIGTERM, and SIGKILL if the child is still there after 5 s.
// Calling it again does nothing once the child has been reaped.
void ChildProcess::stop() {
  if (input_ >= 0) ::close(std::exchange(input_, -1));
  if (pid_ < 0 || exited_) return;
  ::kill(pid_, SIGTERM);
  if (!waitForExit(std::chrono::seconds(5))) {
    ::kill(pid_, SIGKILL);
    waitForExit(std::chrono::seconds(5));
  }
}

// Tests the condition before the clock, so it runs at least once even with a zero limit.
bool eventually(const std::function<bool()>& condition, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!condition()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

bool JackServer::ready(std::string& why) { return environment()->ensure(why); }

bool jackServerAnswers() { return JackClient().client != nullptr; }

std::vector<std::string> jackMidiPorts(const std::string& text) {
  // One client for all the looking: clients coming and going while others start up
  // can leave a new client out of the server's processing.
  static JackClient probe;
  std::vector<std::string> names;
  if (!probe.client) return names;
  // Flags 0 selects inputs and outputs alike. The probe opens on the first call, so the server
  // must be ready by then.
  const char** ports = jack_get_ports(probe.client, nullptr, JACK_DEFAULT_MIDI_TYPE, 0);
  if (!ports) return names;
  for (const char** p = ports; *p; ++p) {
    // Copied because jack_free() releases the array below.
    const std::string name = *p;
    if (name.find(text) != std::string::npos) names.push_back(name);
  }
  jack_free(ports);
  return names;
}

}  // namespace sim_test
