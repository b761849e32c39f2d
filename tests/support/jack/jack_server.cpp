#include "support/jack/jack_server.h"

#include <jack/jack.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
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
  // libjack's complaints while the server is not up yet stay out of the test output.
  jack_set_error_function([](const char*) {});
  jack_set_info_function([](const char*) {});
  setenv("JACK_NO_START_SERVER", "1", 1);
  if (!options.name.empty()) return startNamed(options.name, options, true);
  // A name of a small pool that no running server has: jackd keeps at most 8 servers
  // in its registry and reclaims the entry of a dead server only when a server of the
  // same name starts, so names that change every run would fill the registry with the
  // servers of killed test programs.
  //
  // Each name is owned through a lock file held while the server runs (the kernel lets
  // it go when the program ends, however it ends): two programs starting together would
  // otherwise both find a name free, and the second would go on with the first's server,
  // stalled whenever the first pauses it and gone when the first ends. While all names
  // are owned, the program waits for one.
  const int first = static_cast<int>(getpid() % kNamePool);
  const auto deadline = std::chrono::steady_clock::now() + kWaitForAName;
  std::unique_ptr<JackServer> server;
  while (true) {
    for (int i = 0; i < kNamePool; ++i) {
      const std::string name = "mirel-test-" + std::to_string((first + i) % kNamePool);
      const int lock = ::open(("/tmp/" + name + ".lock").c_str(), O_CREAT | O_RDWR | O_CLOEXEC, 0666);
      if (lock < 0) continue;
      if (::flock(lock, LOCK_EX | LOCK_NB) != 0 || answers(name)) {  // another program's
        ::close(lock);
        continue;
      }
      server = startNamed(name, options, false);
      server->lockFd_ = lock;
      if (server->running()) return server;
    }
    if (server || std::chrono::steady_clock::now() >= deadline) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
  }
  if (!server) {
    server.reset(new JackServer());
    server->error_ = "every JACK server name of the tests is taken by another running program";
  }
  return server;
}

std::unique_ptr<JackServer> JackServer::startNamed(const std::string& name, const Options& options, bool reuse) {
  std::unique_ptr<JackServer> server(new JackServer());
  server->name_ = name;
  setenv("JACK_DEFAULT_SERVER", server->name_.c_str(), 1);
  if (reuse && answers(server->name_)) {
    server->running_ = true;
    return server;
  }

  server->logPath_ = "/tmp/" + server->name_ + ".jackd.log";
  if (test_support::findProgram("jackd").empty()) {
    server->error_ = "cannot find jackd (is jackd2 installed?)";
    return server;
  }
  // The server goes when this program goes, however it ends (a crash, a killed
  // test): SIGKILL, since a server left waiting for a client that died can ignore
  // SIGTERM (the destructor asks with SIGTERM first, so it removes its shared memory).
  test_support::ChildProcess::Options childOptions;
  childOptions.outputFile = server->logPath_;
  childOptions.deathSignal = SIGKILL;
  std::vector<std::string> argv{"jackd", "--no-realtime", "-n", server->name_};
  if (options.synchronous) argv.insert(argv.end(), {"-S", "-t", std::to_string(options.clientTimeout.count())});
  argv.insert(argv.end(), {"-d", "dummy", "-r", std::to_string(options.sampleRate), "-p", std::to_string(options.period)});
  server->process_ = test_support::ChildProcess::start(argv, childOptions);
  if (!server->process_) {
    server->error_ = "cannot start jackd";
    return server;
  }

  const bool up = waitUntil([&] { return server->process_->exited() || answers(server->name_); },
                            options.startTimeout);
  if (server->process_->exited()) {
    server->process_.reset();
    server->error_ = "jackd exited:\n" + tail(server->logPath_);
  } else if (!up) {
    server->error_ = "jackd did not answer within the time limit:\n" + tail(server->logPath_);
  } else {
    server->running_ = true;
  }
  return server;
}

// The child process stops the server, which must be running to clean up after itself.
JackServer::~JackServer() {
  resume();
  process_.reset();
  if (lockFd_ >= 0) ::close(lockFd_);
}

bool JackServer::pause() {
  if (!process_ || ::kill(process_->pid(), SIGSTOP) != 0) return false;
  paused_ = true;
  return true;
}

bool JackServer::resume() {
  if (!process_ || !paused_.exchange(false)) return false;
  return ::kill(process_->pid(), SIGCONT) == 0;
}

}  // namespace jack_test
