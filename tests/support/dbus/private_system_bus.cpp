/*
 * Runs a real dbus-daemon for the test and answers logind's Inhibit on it from a background
 * thread. The bus constructor starts the daemon, reads its address from a pipe and publishes it in
 * the environment; the fake logind then connects to that address. Setup errors are kept as text
 * instead of thrown, so a test looks at failure() before it goes on. Requests and lock descriptors
 * pass from the serving thread to the test under one mutex.
 */
#include "support/dbus/private_system_bus.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <systemd/sd-bus.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>

#include "support/process/child_process.h"

namespace dbus_test {

namespace {

using Clock = std::chrono::steady_clock;

}  // namespace

// The condition is checked before the deadline, so it runs at least once even with a limit of
// zero.
bool eventually(const std::function<bool()>& condition, std::chrono::milliseconds limit) {
  const auto deadline = Clock::now() + limit;
  for (;;) {
    if (condition()) return true;
    if (Clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

PrivateSystemBus::PrivateSystemBus() {
  // Copied at once, since the later setenv may invalidate the pointer from getenv. An unset
  // variable stays nullopt, which the destructor tells apart from an empty one.
  if (const char* previous = std::getenv("DBUS_SYSTEM_BUS_ADDRESS")) previousAddress_ = previous;

  std::string pattern = (std::filesystem::temp_directory_path() / "vigil-bus-XXXXXX").string();
  // mkdtemp overwrites the six X's in place, hence the writable string, and creates the folder for
  // its owner only.
  if (mkdtemp(pattern.data()) == nullptr) {
    failure_ = "cannot create a temporary folder";
    return;
  }
  folder_ = pattern;
  const auto config = folder_ / "bus.conf";
  {
    // Everyone may connect, own any name and send anything: the folder's
    // permissions are the only fence.
    std::ofstream out(config);
    out << "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
           " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
           "<busconfig>\n"
           "  <listen>unix:path="
        << (folder_ / "system_bus_socket").string()
        << "</listen>\n"
           "  <auth>EXTERNAL</auth>\n"
           "  <policy context=\"default\">\n"
           "    <allow user=\"*\"/>\n"
           "    <allow own=\"*\"/>\n"
           "    <allow send_destination=\"*\"/>\n"
           "    <allow receive_sender=\"*\"/>\n"
           "  </policy>\n"
           "</busconfig>\n";
  }

  // The daemon prints its address on the pipe once it listens. It ends with this
  // program, however the program ends.
  int pipeFds[2];
  if (pipe2(pipeFds, O_CLOEXEC) != 0) {
    failure_ = "cannot create a pipe";
    return;
  }
  test_support::ChildProcess::Options options;
  // Both pipe ends are close-on-exec; the write end is named here so that the daemon still has it
  // to print on.
  options.keepDescriptors = {pipeFds[1]};
  options.deathSignal = SIGTERM;
  daemon_ = test_support::ChildProcess::start({"dbus-daemon", "--config-file=" + config.string(), "--nofork",
                                               "--nopidfile", "--nosyslog",
                                               "--print-address=" + std::to_string(pipeFds[1])},
                                              options);
  // With this copy closed, the daemon holds the write end, so its early exit ends the read below
  // instead of using up the ten seconds.
  close(pipeFds[1]);
  if (!daemon_) {
    close(pipeFds[0]);
    failure_ = "cannot run dbus-daemon";
    return;
  }

  std::string printed;
  const auto deadline = Clock::now() + std::chrono::seconds(10);
  // The address may come in pieces, so they are collected up to the newline. The 100 ms poll lets
  // the deadline be checked again while nothing arrives.
  while (printed.find('\n') == std::string::npos && Clock::now() < deadline) {
    pollfd fd{pipeFds[0], POLLIN, 0};
    if (poll(&fd, 1, 100) <= 0) continue;
    char buffer[256];
    const auto n = read(pipeFds[0], buffer, sizeof buffer);
    if (n <= 0) break;
    printed.append(buffer, static_cast<std::size_t>(n));
  }
  close(pipeFds[0]);
  const auto end = printed.find('\n');
  if (end == std::string::npos) {
    failure_ = "dbus-daemon printed no address";
    return;
  }
  address_ = printed.substr(0, end);
  // Set only once the address is known; the earlier returns leave the variable as it was.
  setenv("DBUS_SYSTEM_BUS_ADDRESS", address_.c_str(), 1);
}

PrivateSystemBus::~PrivateSystemBus() {
  daemon_.reset();  // SIGTERM, and waits for it to end
  if (previousAddress_) {
    setenv("DBUS_SYSTEM_BUS_ADDRESS", previousAddress_->c_str(), 1);
  } else {
    unsetenv("DBUS_SYSTEM_BUS_ADDRESS");
  }
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  std::error_code ignored;
  if (!folder_.empty()) std::filesystem::remove_all(folder_, ignored);
}

bool PrivateSystemBus::emitPrepareForSleep(bool sleeping) const {
  const std::optional<int> status = test_support::ChildProcess::run(
      {"dbus-send", "--bus=" + address_, "--type=signal", "/org/freedesktop/login1",
       "org.freedesktop.login1.Manager.PrepareForSleep", sleeping ? "boolean:true" : "boolean:false"});
  // The exit code means something only after a normal exit, so a run without a status or one ended
  // by a signal counts as failure.
  return status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0;
}

FakeLogind::FakeLogind(const std::string& address, Locks locks) : locks_(locks) {
  // Each step runs only if the one before succeeded, so r keeps the first error: -13 is reported
  // as "error 13".
  int r = sd_bus_new(&bus_);
  if (r >= 0) r = sd_bus_set_address(bus_, address.c_str());
  if (r >= 0) r = sd_bus_set_bus_client(bus_, 1);
  if (r >= 0) r = sd_bus_start(bus_);
  if (r >= 0) r = sd_bus_add_object(bus_, &object_, "/org/freedesktop/login1", &FakeLogind::onMessage, this);
  // The name is requested after the object is added, so a caller that finds the name also finds
  // the object.
  if (r >= 0) r = sd_bus_request_name(bus_, "org.freedesktop.login1", 0);
  if (r < 0) {
    failure_ = "cannot serve org.freedesktop.login1: error " + std::to_string(-r);
    return;
  }
  // Started last: from here until the join in the destructor only this thread uses the connection,
  // which sd-bus does not allow to be shared between threads without locking.
  thread_ = std::thread([this] { serve(); });
}

FakeLogind::~FakeLogind() {
  stopping_ = true;
  // Not joinable when the constructor stopped at an error, as no thread was started.
  if (thread_.joinable()) thread_.join();
  sd_bus_slot_unref(object_);
  sd_bus_flush_close_unref(bus_);
  for (int fd : lockReadEnds_)
    if (fd >= 0) close(fd);
}

void FakeLogind::serve() {
  while (!stopping_) {
    int r = 0;
    // One call handles at most one message, so it repeats until nothing is left before waiting,
    // for up to 20,000 microseconds (20 ms).
    do {
      r = sd_bus_process(bus_, nullptr);
    } while (r > 0);
    if (r < 0) return;
    // Bounded, so the destructor's stop is seen soon.
    sd_bus_wait(bus_, 20'000);
  }
}

int FakeLogind::onMessage(sd_bus_message* message, void* self, sd_bus_error* /*error*/) {
  // Returning 0 leaves the message to sd-bus's further handling; 1 marks it as answered.
  if (sd_bus_message_is_method_call(message, "org.freedesktop.login1.Manager", "Inhibit") <= 0) return 0;
  static_cast<FakeLogind*>(self)->onInhibit(message);
  return 1;
}

void FakeLogind::onInhibit(sd_bus_message* call) {
  const char* what = "";
  const char* who = "";
  const char* why = "";
  const char* mode = "";
  sd_bus_message_read(call, "ssss", &what, &who, &why, &mode);
  // The four pointers refer to memory inside the message, so the texts are copied to outlive it.
  InhibitRequest request{what, who, why, mode};
  int readEnd = -1;
  if (locks_ == Locks::refused) {
    sd_bus_reply_method_errorf(call, "org.freedesktop.DBus.Error.AccessDenied", "%s", "Refused by the test");
  } else {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) == 0) {
      sd_bus_reply_method_return(call, "h", fds[1]);
      // The reply carries its own duplicate of the descriptor. Closing this one leaves the
      // caller's copies to decide when the read end hangs up.
      close(fds[1]);
      readEnd = fds[0];
    }
  }
  // Recorded after the reply, so a caller can have its answer a moment before requests() shows it.
  // Both lists grow under the same lock, which keeps an index valid for both.
  std::lock_guard lock(mutex_);
  requests_.push_back(std::move(request));
  lockReadEnds_.push_back(readEnd);
}

std::vector<InhibitRequest> FakeLogind::requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

bool FakeLogind::lockHeld(std::size_t index) const {
  int fd = -1;
  {
    std::lock_guard lock(mutex_);
    if (index >= lockReadEnds_.size()) return false;
    fd = lockReadEnds_[index];
  }
  // A refused request, or one whose pipe could not be created, has -1 and never counts as held.
  if (fd < 0) return false;
  // The read end of a pipe hangs up once every write end is closed.
  pollfd p{fd, POLLIN, 0};
  // A timeout of 0 only looks at the present state. POLLHUP is reported without being asked for.
  if (poll(&p, 1, 0) < 0) return false;
  return (p.revents & (POLLHUP | POLLERR)) == 0;
}

}  // namespace dbus_test
