#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sim_test {

// A child process of the test: started with posix_spawn, its standard output and
// error in a file, its standard input a pipe the test writes to. Ended (SIGTERM, then
// SIGKILL) when the object goes.
class ChildProcess {
 public:
  // None when it cannot be started.
  static std::optional<ChildProcess> start(const std::vector<std::string>& argv, const std::string& outputFile);
  ChildProcess(ChildProcess&& other) noexcept;
  ChildProcess& operator=(ChildProcess&& other) noexcept;
  ~ChildProcess();

  bool write(std::string_view text);
  // Waits up to `limit` for the process to end by itself; true when it did.
  bool waitForExit(std::chrono::milliseconds limit);
  // SIGTERM, up to 5 s, then SIGKILL.
  void stop();
  pid_t pid() const { return pid_; }

 private:
  ChildProcess(pid_t pid, int input) : pid_(pid), input_(input) {}
  pid_t pid_ = -1;
  int input_ = -1;
  bool exited_ = false;
};

}  // namespace sim_test
