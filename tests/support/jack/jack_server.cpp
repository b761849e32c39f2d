#include "support/jack/jack_server.h"

#include <fcntl.h>
#include <jack/jack.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

namespace jack_test {

namespace {

std::string tail(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  const std::string all = text.str();
  return all.size() > 2000 ? all.substr(all.size() - 2000) : all;
}

// The full path of `name` on PATH (resolved before fork: the child only execs).
std::string findProgram(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::stringstream folders(path != nullptr ? path : "/usr/bin:/bin");
  std::string folder;
  while (std::getline(folders, folder, ':')) {
    const std::string candidate = (folder.empty() ? "." : folder) + "/" + name;
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return {};
}

}  // namespace

bool JackServer::answers(const std::string& name) {
  jack_status_t status{};
  jack_client_t* client = jack_client_open("mirel-test-probe", static_cast<jack_options_t>(JackNoStartServer | JackServerName),
                                           &status, name.c_str());
  if (client == nullptr) return false;
  jack_client_close(client);
  return true;
}

bool JackServer::waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!condition()) {
    if (std::chrono::steady_clock::now() >= deadline) return condition();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

std::unique_ptr<JackServer> JackServer::start(Options options) {
  std::unique_ptr<JackServer> server(new JackServer());
  server->name_ = options.name.empty() ? "mirel-test-" + std::to_string(getpid()) : options.name;
  setenv("JACK_DEFAULT_SERVER", server->name_.c_str(), 1);
  setenv("JACK_NO_START_SERVER", "1", 1);
  // libjack's complaints while the server is not up yet stay out of the test output.
  jack_set_error_function([](const char*) {});
  jack_set_info_function([](const char*) {});

  if (answers(server->name_)) {
    server->running_ = true;
    return server;
  }

  server->logPath_ = "/tmp/" + server->name_ + ".jackd.log";
  const std::vector<std::string> arguments = {"jackd",
                                              "--no-realtime",
                                              "-n",
                                              server->name_,
                                              "-d",
                                              "dummy",
                                              "-r",
                                              std::to_string(options.sampleRate),
                                              "-p",
                                              std::to_string(options.period)};
  std::vector<char*> argv;
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  const std::string program = findProgram("jackd");
  if (program.empty()) {
    server->error_ = "cannot find jackd (is jackd2 installed?)";
    return server;
  }

  // The server goes when this program goes, however it ends (a crash, a killed test):
  // the kernel sends it SIGTERM when its parent dies. Only async-signal-safe calls
  // between fork and exec.
  const pid_t parent = getpid();
  const pid_t pid = fork();
  if (pid == 0) {
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (getppid() != parent) _exit(127);
    const int log = open(server->logPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int none = open("/dev/null", O_RDONLY);
    if (log >= 0) {
      dup2(log, STDOUT_FILENO);
      dup2(log, STDERR_FILENO);
    }
    if (none >= 0) dup2(none, STDIN_FILENO);
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  if (pid < 0) {
    server->error_ = "cannot start jackd";
    return server;
  }
  server->pid_ = pid;

  bool exited = false;
  const bool up = waitUntil(
      [&] {
        int status = 0;
        if (!exited && waitpid(pid, &status, WNOHANG) == pid) exited = true;
        return exited || answers(server->name_);
      },
      options.startTimeout);
  if (exited) {
    server->pid_ = -1;
    server->error_ = "jackd exited:\n" + tail(server->logPath_);
  } else if (!up) {
    server->error_ = "jackd did not answer within the time limit:\n" + tail(server->logPath_);
  } else {
    server->running_ = true;
  }
  return server;
}

JackServer::~JackServer() {
  if (pid_ <= 0) return;
  kill(pid_, SIGTERM);
  int status = 0;
  const bool stopped = waitUntil([&] { return waitpid(pid_, &status, WNOHANG) == pid_; }, std::chrono::seconds(5));
  if (!stopped) {
    kill(pid_, SIGKILL);
    waitpid(pid_, &status, 0);
  }
}

}  // namespace jack_test
