#pragma once

// A child process of a test program (a simulator, a JACK server, a D-Bus daemon, a
// one-shot tool), which never outlives the program: the kernel sends it
// `Options::deathSignal` when the program ends in any way, a crash or SIGKILL
// included (PR_SET_PDEATHSIG), and the object ends it (SIGTERM, then SIGKILL) when
// it goes.
//
//   auto sim = test_support::ChildProcess::start({MIREL_SIM_PATH, "--client-name", name},
//                                                {.outputFile = "/tmp/sim.out", .inputPipe = true});
//   sim->write("unplug\n");
//   EXPECT_TRUE(sim->waitForExit(std::chrono::seconds(10)));
//
// Start children from a thread that lives as long as they should (the test's main
// thread): the death signal comes when the thread that started the child ends.
// Every other descriptor of the program is closed in the child, so a child never
// holds another child's input pipe open.

#include <sys/types.h>

#include <chrono>
#include <csignal>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace test_support {

class ChildProcess {
 public:
  struct Options {
    // Standard output and error go to this file (truncated); empty: /dev/null.
    std::string outputFile;
    // Standard input is a pipe the test writes to with write(); otherwise /dev/null.
    bool inputPipe = false;
    // Descriptors the child keeps under the same numbers (a pipe it reports on).
    std::vector<int> keepDescriptors;
    // Sent to the child when the test program ends without ending it: SIGTERM lets
    // a server clean up after itself; SIGKILL for a child that must not linger.
    int deathSignal = SIGTERM;
  };

  // Starts argv[0] (looked up on PATH when it has no slash). None when it cannot be
  // found or started.
  static std::optional<ChildProcess> start(const std::vector<std::string>& argv, const Options& options);
  static std::optional<ChildProcess> start(const std::vector<std::string>& argv) { return start(argv, Options{}); }

  // Runs argv to its end, for at most `limit` (then it is killed); its exit status
  // (as waitpid gives it), or none when it could not start or had to be killed.
  static std::optional<int> run(const std::vector<std::string>& argv,
                                std::chrono::milliseconds limit = std::chrono::seconds(30));

  ChildProcess(ChildProcess&& other) noexcept;
  ChildProcess& operator=(ChildProcess&& other) noexcept;
  // stop().
  ~ChildProcess();

  // Writes to the child's standard input; false without an input pipe, or when the
  // child does not read it any more.
  bool write(std::string_view text);
  // Closes the child's standard input (it reads end of file).
  void closeInput();
  // Waits up to `limit` for the child to end by itself; true when it has ended.
  bool waitForExit(std::chrono::milliseconds limit);
  // Whether it has ended (without waiting).
  bool exited();
  // The status waitpid gave once it ended.
  std::optional<int> status() const { return status_; }
  // SIGTERM, up to 5 s, then SIGKILL; returns once the child has ended.
  void stop();
  pid_t pid() const { return pid_; }

 private:
  ChildProcess(pid_t pid, int input) : pid_(pid), input_(input) {}
  pid_t pid_ = -1;
  int input_ = -1;
  std::optional<int> status_;
};

// The full path of `program` on PATH (or `program` itself when it has a slash);
// empty when not found.
std::string findProgram(const std::string& program);

}  // namespace test_support
