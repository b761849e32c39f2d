// The child-process helper: a child ends with the test program however the program
// ends, and holds no descriptor of the program it was not given.

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <thread>

#include "support/process/child_process.h"

namespace test_support {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

// Whether `pid` is gone (or a zombie nobody has reaped yet).
bool ended(pid_t pid) {
  // The stat file holds one line such as "1234 (sleep) S 1 ...". Nothing is cached, so each call
  // sees the process as it is at that moment.
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text;
  // When the process is gone the file does not open, the read fails, and the pid counts as ended.
  if (!std::getline(stat, text)) return true;
  // The name in parentheses may itself hold spaces or a ')', so the search runs from the end. In
  // "1234 (sleep) S" it finds index 11, and the state letter stands two further, at 13.
  const auto state = text.rfind(')');
  return state != std::string::npos && state + 2 < text.size() && text[state + 2] == 'Z';
}

// The condition is tested before the deadline, so it runs at least once even with a limit of zero.
// The wait is in real time, on a clock that does not jump when the system time is set.
bool eventually(const std::function<bool()>& condition, milliseconds limit = seconds(10)) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!condition()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(milliseconds(5));
  }
  return true;
}

// The two signals are independent: `signal` is sent by the test to the program, `deathSignal` by
// the kernel to the program's child. The name becomes part of the test's name, so it must be
// unique and hold no spaces.
struct DeathCase {
  const char* name;
  int signal;  // what ends the test program
  int deathSignal;
};

class ChildOfAKilledProgram : public ::testing::TestWithParam<DeathCase> {};

TEST_P(ChildOfAKilledProgram, EndsWithIt) {
  int report[2];
  ASSERT_EQ(pipe(report), 0);
  // A stand-in for the test program: starts a child, says its pid, waits to be killed.
  const pid_t program = fork();
  if (program == 0) {
    const rlimit noCore{0, 0};
    setrlimit(RLIMIT_CORE, &noCore);  // the crash below is on purpose
    ChildProcess::Options options;
    options.deathSignal = GetParam().deathSignal;
    std::optional<ChildProcess> child = ChildProcess::start({"sleep", "60"}, options);
    // A failed start is reported as -1, which fails the check in the parent instead of leaving it
    // waiting for a pid.
    const pid_t pid = child ? child->pid() : -1;
    // _exit skips the exit handlers and destructors that the fork copied from the test runner.
    if (::write(report[1], &pid, sizeof pid) != sizeof pid) _exit(1);
    // pause returns after a handled signal, hence the loop. The scope is never left, so
    // ~ChildProcess cannot end the child and hide a missing death signal.
    for (;;) pause();
  }
  ASSERT_GT(program, 0);
  close(report[1]);
  pid_t child = -1;
  ASSERT_EQ(::read(report[0], &child, sizeof child), static_cast<ssize_t>(sizeof child));
  close(report[0]);
  ASSERT_GT(child, 0);
  // Without this check, a child that died early by itself would pass the final expectation.
  EXPECT_FALSE(ended(child));

  kill(program, GetParam().signal);
  waitpid(program, nullptr, 0);
  EXPECT_TRUE(eventually([&] { return ended(child); })) << "the child outlived the program";
}

INSTANTIATE_TEST_SUITE_P(Signals, ChildOfAKilledProgram,
                         ::testing::Values(DeathCase{"KilledProgramTermChild", SIGKILL, SIGTERM},
                                           DeathCase{"KilledProgramKillChild", SIGKILL, SIGKILL},
                                           DeathCase{"CrashedProgram", SIGSEGV, SIGKILL},
                                           DeathCase{"TerminatedProgram", SIGTERM, SIGTERM}),
                         [](const ::testing::TestParamInfo<DeathCase>& row) { return std::string(row.param.name); });

// The pid is copied out because the object is gone when it is checked. No polling is needed
// afterwards: the destructor calls stop(), which returns only once the child has ended.
TEST(ChildProcessTest, GoesWhenTheObjectGoes) {
  pid_t pid = -1;
  {
    std::optional<ChildProcess> child = ChildProcess::start({"sleep", "60"});
    ASSERT_TRUE(child.has_value());
    pid = child->pid();
    EXPECT_FALSE(child->exited());
  }
  EXPECT_TRUE(ended(pid));
}

// cat ends by itself only at the end of its input, so its exit shows that no other process holds
// the write end. The last check makes sure the second child was still alive then.
TEST(ChildProcessTest, AChildHoldsNoOtherChildsInputOpen) {
  ChildProcess::Options withInput;
  withInput.inputPipe = true;
  std::optional<ChildProcess> reader = ChildProcess::start({"cat"}, withInput);
  ASSERT_TRUE(reader.has_value());
  // Started after the reader: were the reader's input pipe inherited, the reader would
  // never see the end of its input.
  std::optional<ChildProcess> other = ChildProcess::start({"sleep", "60"});
  ASSERT_TRUE(other.has_value());
  EXPECT_TRUE(reader->write("some input\n"));
  reader->closeInput();
  EXPECT_TRUE(reader->waitForExit(seconds(10)));
  EXPECT_FALSE(other->exited());
}

TEST(ChildProcessTest, RunGivesTheExitStatusAndOutputGoesToTheFile) {
  const std::optional<int> success = ChildProcess::run({"true"});
  ASSERT_TRUE(success.has_value());
  EXPECT_TRUE(WIFEXITED(*success) && WEXITSTATUS(*success) == 0);
  // The status is waitpid's raw value, where an exit code of 1 is stored as 256, so it has to be
  // read through the macros.
  const std::optional<int> failure = ChildProcess::run({"false"});
  ASSERT_TRUE(failure.has_value());
  EXPECT_TRUE(WIFEXITED(*failure) && WEXITSTATUS(*failure) != 0);
  EXPECT_FALSE(ChildProcess::start({"no-such-program-anywhere"}).has_value());

  // The process id in the name keeps test programs that run at the same time from sharing the
  // file.
  const std::string file = "/tmp/child-process-test-" + std::to_string(getpid()) + ".out";
  ChildProcess::Options options;
  options.outputFile = file;
  std::optional<ChildProcess> echo = ChildProcess::start({"echo", "hello"}, options);
  // The file is read only after the child has ended, when its output is complete.
  ASSERT_TRUE(echo && echo->waitForExit(seconds(10)));
  std::ifstream in(file);
  std::string line;
  EXPECT_TRUE(std::getline(in, line));
  EXPECT_EQ(line, "hello");
  ::unlink(file.c_str());
}

// An ignored signal stays ignored across exec, and exec keeps the pid, so the sleep itself ignores
// SIGTERM. stop() therefore has to go through its 5 s wait to SIGKILL.
TEST(ChildProcessTest, StopEndsAChildThatIgnoresTheTermSignal) {
  std::optional<ChildProcess> stubborn = ChildProcess::start({"sh", "-c", "trap '' TERM; exec sleep 60"});
  ASSERT_TRUE(stubborn.has_value());
  std::this_thread::sleep_for(milliseconds(100));  // the trap is set
  const pid_t pid = stubborn->pid();
  stubborn->stop();
  EXPECT_TRUE(stubborn->exited());
  EXPECT_TRUE(ended(pid));
}

}  // namespace
}  // namespace test_support
