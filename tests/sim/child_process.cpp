/*
 * Runs a program with its standard input on a pipe and its output in a file, and owns it until it
 * ends. start() hands the process id and the pipe's write end to the object; a move passes both on
 * and leaves -1 behind, which tells stop() there is nothing to close or signal. The destructor and
 * move assignment both go through stop().
 */
#include "child_process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <utility>

#include "support/jack/jack_server.h"

extern char** environ;

namespace sim_test {

std::optional<ChildProcess> ChildProcess::start(const std::vector<std::string>& argv, const std::string& outputFile) {
  int pipeFds[2];
  // O_CLOEXEC keeps the child from inheriting the write end, which would stop it from ever seeing
  // the end of its input. The copy dup2 makes on standard input does not carry the flag.
  if (::pipe2(pipeFds, O_CLOEXEC) != 0) return std::nullopt;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipeFds[0], STDIN_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  // The actions run in the order they were added, so standard output is already the file here.
  posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = -1;
  const int failed = ::posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(pipeFds[0]);
  if (failed != 0) {
    ::close(pipeFds[1]);
    return std::nullopt;
  }
  return ChildProcess(pid, pipeFds[1]);
}

ChildProcess::ChildProcess(ChildProcess&& other) noexcept
    : pid_(std::exchange(other.pid_, -1)), input_(std::exchange(other.input_, -1)), exited_(other.exited_) {}

ChildProcess& ChildProcess::operator=(ChildProcess&& other) noexcept {
  if (this != &other) {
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
  return jack_test::JackServer::waitUntil(
      [&] {
        int status = 0;
        // waitpid also reaps the child, after which its id may be reused; exited_ keeps later
        // calls from waiting for it or signalling it.
        if (::waitpid(pid_, &status, WNOHANG) == pid_) exited_ = true;
        return exited_;
      },
      limit);
}

void ChildProcess::stop() {
  if (input_ >= 0) ::close(std::exchange(input_, -1));
  if (pid_ < 0 || exited_) return;
  ::kill(pid_, SIGTERM);
  if (!waitForExit(std::chrono::seconds(5))) {
    ::kill(pid_, SIGKILL);
    waitForExit(std::chrono::seconds(5));
  }
}

}  // namespace sim_test
