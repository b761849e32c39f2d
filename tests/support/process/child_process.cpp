/*
 * Runs another program by fork and execv and ends it with its owner. start() prepares path,
 * arguments, pipe and descriptor limit before the fork, so the child only has to rearrange
 * descriptors and exec. The object then owns the pid and the write end of the input pipe. exited()
 * collects the exit status, and waitForExit(), stop() and run() build on it; the destructor and
 * move assignment call stop(), so both can block.
 */
#include "support/process/child_process.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <sstream>
#include <thread>
#include <utility>

namespace test_support {

// A name with a slash is checked as it stands, without PATH. An empty PATH entry, as in
// "/usr/bin::/opt", means the current folder. Empty when nothing executable is found.
std::string findProgram(const std::string& program) {
  if (program.find('/') != std::string::npos) return access(program.c_str(), X_OK) == 0 ? program : std::string();
  const char* path = std::getenv("PATH");
  std::stringstream folders(path != nullptr ? path : "/usr/bin:/bin");
  std::string folder;
  while (std::getline(folders, folder, ':')) {
    const std::string candidate = (folder.empty() ? "." : folder) + "/" + program;
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return {};
}

namespace {

// The highest descriptor number in use, read before fork (the child may not allocate).
int highestDescriptor() {
  int highest = 2;
  if (DIR* folder = opendir("/proc/self/fd")) {
    while (const dirent* entry = readdir(folder)) {
      const int fd = std::atoi(entry->d_name);
      if (fd > highest) highest = fd;
    }
    closedir(folder);
  }
  return highest;
}

}  // namespace

// nullopt covers failures up to the fork. If the child cannot open its files or exec, start()
// still succeeds and the child exits with 127.
std::optional<ChildProcess> ChildProcess::start(const std::vector<std::string>& argv, const Options& options) {
  if (argv.empty()) return std::nullopt;
  const std::string program = findProgram(argv[0]);
  if (program.empty()) return std::nullopt;
  std::vector<char*> args;
  for (const std::string& argument : argv) args.push_back(const_cast<char*>(argument.c_str()));
  args.push_back(nullptr);
  int input[2] = {-1, -1};
  if (options.inputPipe && pipe2(input, O_CLOEXEC) != 0) return std::nullopt;
  // Counted after the pipe exists, so its ends are included. The child opens at most two more
  // files at the lowest free numbers: with 6 in use as the highest, closing up to 8 reaches them
  // all.
  const int highest = highestDescriptor() + 2;  // the files opened below
  const char* output = options.outputFile.empty() ? "/dev/null" : options.outputFile.c_str();

  // Between fork and exec only async-signal-safe calls.
  const pid_t parent = getpid();
  const pid_t pid = fork();
  if (pid == 0) {
    // Linux sends this signal when the thread that forked ends, not only the whole process, so
    // call start() from a thread that outlives the child's use.
    prctl(PR_SET_PDEATHSIG, options.deathSignal);
    if (getppid() != parent) _exit(127);  // the program ended before prctl
    const int in = options.inputPipe ? input[0] : open("/dev/null", O_RDONLY);
    const int out = open(output, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in < 0 || out < 0) _exit(127);
    dup2(in, STDIN_FILENO);
    dup2(out, STDOUT_FILENO);
    dup2(out, STDERR_FILENO);
    for (int fd = STDERR_FILENO + 1; fd <= highest; ++fd) {
      bool keep = false;
      for (const int kept : options.keepDescriptors) keep = keep || kept == fd;
      if (keep) {
        // Clears close-on-exec, which would otherwise close the kept descriptor at execv.
        fcntl(fd, F_SETFD, 0);
      } else {
        close(fd);
      }
    }
    execv(program.c_str(), args.data());
    _exit(127);
  }
  // The parent must not hold a read end: with one open here, writing to a child that has gone
  // would not fail.
  if (options.inputPipe) close(input[0]);
  if (pid < 0) {
    if (options.inputPipe) close(input[1]);
    return std::nullopt;
  }
  return ChildProcess(pid, options.inputPipe ? input[1] : -1);
}

// nullopt means not started or over the limit; in the second case the destructor's stop() can add
// up to ten seconds.
std::optional<int> ChildProcess::run(const std::vector<std::string>& argv, std::chrono::milliseconds limit) {
  Options options;
  options.deathSignal = SIGKILL;
  std::optional<ChildProcess> child = start(argv, options);
  if (!child) return std::nullopt;
  if (!child->waitForExit(limit)) return std::nullopt;  // stopped as it goes
  return child->status();
}

ChildProcess::ChildProcess(ChildProcess&& other) noexcept
    : pid_(std::exchange(other.pid_, -1)), input_(std::exchange(other.input_, -1)), status_(other.status_) {}

ChildProcess& ChildProcess::operator=(ChildProcess&& other) noexcept {
  if (this != &other) {
    stop();
    pid_ = std::exchange(other.pid_, -1);
    input_ = std::exchange(other.input_, -1);
    status_ = other.status_;
  }
  return *this;
}

ChildProcess::~ChildProcess() { stop(); }

// True only when one write took the whole text; after false, part of it may already be in the
// pipe.
bool ChildProcess::write(std::string_view text) {
  if (input_ < 0) return false;
  // A child that stopped reading must not end the test with SIGPIPE.
  sigset_t pipe;
  sigemptyset(&pipe);
  sigaddset(&pipe, SIGPIPE);
  sigset_t previous;
  pthread_sigmask(SIG_BLOCK, &pipe, &previous);
  const bool written = ::write(input_, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  if (!written) {
    // Take the SIGPIPE this thread may have got, then restore the mask.
    const timespec none{0, 0};
    sigtimedwait(&pipe, nullptr, &none);
  }
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  return written;
}

void ChildProcess::closeInput() {
  if (input_ >= 0) ::close(std::exchange(input_, -1));
}

bool ChildProcess::exited() {
  if (pid_ < 0 || status_) return true;
  int status = 0;
  if (waitpid(pid_, &status, WNOHANG) == pid_) status_ = status;
  return status_.has_value();
}

bool ChildProcess::waitForExit(std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!exited()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

void ChildProcess::stop() {
  // Closing the input first gives a child that reads to the end of its input a chance to finish by
  // itself.
  closeInput();
  if (exited()) return;
  kill(pid_, SIGTERM);
  if (!waitForExit(std::chrono::seconds(5))) {
    kill(pid_, SIGKILL);
    waitForExit(std::chrono::seconds(5));
  }
}

}  // namespace test_support
