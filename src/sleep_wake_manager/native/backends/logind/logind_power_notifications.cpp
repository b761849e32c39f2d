#include "sleep_wake_manager/native/backends/logind/logind_power_notifications.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <systemd/sd-bus.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <optional>
#include <system_error>
#include <thread>
#include <utility>

namespace sleep_wake_manager {

namespace {

constexpr const char* kLogindService = "org.freedesktop.login1";
constexpr const char* kLogindPath = "/org/freedesktop/login1";
constexpr const char* kLogindManager = "org.freedesktop.login1.Manager";

// steady_clock is CLOCK_MONOTONIC, the clock of sd_bus_get_timeout().
using Clock = std::chrono::steady_clock;

std::string errorText(int negativeErrno) { return std::system_category().message(-negativeErrno); }

}  // namespace

// One connection to the system bus and the thread that serves it. The bus, the
// signal subscription and the lock's file descriptor are used on that thread only
// (after start() has handed them over); the fields under `mutex_` are shared with
// the platform thread.
class LogindPowerNotifications::Session {
 public:
  Session(sd_bus* bus, PowerEventCallback callback, const LogindOptions& options)
      : bus_(bus), callback_(callback), options_(options) {}
  ~Session() {
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    wake();
    if (thread_.joinable()) thread_.join();
    releaseLock();
    sd_bus_slot_unref(inhibitCall_);
    sd_bus_slot_unref(signalSlot_);
    sd_bus_close_unref(bus_);
    if (wakeFd_ >= 0) ::close(wakeFd_);
  }
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  // Subscribes to PrepareForSleep, asks for the lock and starts the thread. False
  // (after a log line) when the subscription cannot even be sent.
  bool start() {
    wakeFd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (wakeFd_ < 0) {
      log("Sleep/wake: cannot create an event descriptor (" + errorText(-errno) + ").");
      return false;
    }
    // Any sender: logind is the only one that emits this on a real system bus.
    const int r = sd_bus_match_signal_async(bus_, &signalSlot_, nullptr, kLogindPath, kLogindManager,
                                            "PrepareForSleep", &Session::prepareForSleepThunk, nullptr, this);
    if (r < 0) {
      log("Sleep/wake: cannot subscribe to logind's PrepareForSleep (" + errorText(r) + ").");
      return false;
    }
    // Sent after the subscription, so logind (or anyone) sees the lock request only
    // once the subscription is in place.
    takeLock();
    thread_ = std::thread([this] { run(); });
    return true;
  }

  // Platform thread: the suspend event has reached the application.
  void suspendDelivered() {
    {
      std::lock_guard lock(mutex_);
      if (undeliveredSuspends_ > 0) --undeliveredSuspends_;
      if (undeliveredSuspends_ == 0 && preparingForSleep_) releaseAt_ = Clock::now() + options_.lockReleaseDelay;
    }
    wake();
  }

 private:
  void run() {
    for (;;) {
      int r = 0;
      do {
        r = sd_bus_process(bus_, nullptr);
      } while (r > 0);
      if (r < 0) {
        log("Sleep/wake: the connection to the system bus was lost (" + errorText(r) + ").");
        break;
      }
      {
        std::lock_guard lock(mutex_);
        if (stopping_) break;
      }
      releaseLockWhenDue();

      const int fd = sd_bus_get_fd(bus_);
      const int events = sd_bus_get_events(bus_);
      if (fd < 0 || events < 0) {
        log("Sleep/wake: the connection to the system bus was lost (" + errorText(fd < 0 ? fd : events) + ").");
        break;
      }
      pollfd fds[2] = {{fd, static_cast<short>(events), 0}, {wakeFd_, POLLIN, 0}};
      if (::poll(fds, 2, pollTimeoutMs()) < 0 && errno != EINTR) {
        log("Sleep/wake: waiting for the system bus failed (" + errorText(-errno) + ").");
        break;
      }
      if ((fds[1].revents & POLLIN) != 0) {
        std::uint64_t count = 0;
        [[maybe_unused]] const auto n = ::read(wakeFd_, &count, sizeof count);
      }
    }
    releaseLock();
  }

  // Until the bus's next timeout or the lock's release, whichever comes first; -1
  // when neither is due.
  int pollTimeoutMs() {
    std::optional<Clock::time_point> due;
    std::uint64_t busUsec = UINT64_MAX;
    if (sd_bus_get_timeout(bus_, &busUsec) >= 0 && busUsec != UINT64_MAX)
      due = Clock::time_point(std::chrono::duration_cast<Clock::duration>(std::chrono::microseconds(busUsec)));
    {
      std::lock_guard lock(mutex_);
      if (releaseAt_ && (!due || *releaseAt_ < *due)) due = releaseAt_;
    }
    if (!due) return -1;
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(*due - Clock::now()).count();
    return static_cast<int>(std::clamp<decltype(left)>(left, 0, INT_MAX));
  }

  void onPrepareForSleep(bool sleeping) {
    if (sleeping) {
      {
        std::lock_guard lock(mutex_);
        preparingForSleep_ = true;
        ++undeliveredSuspends_;
        releaseAt_.reset();
      }
      callback_(kPowerEventSuspend);
      return;
    }
    {
      std::lock_guard lock(mutex_);
      preparingForSleep_ = false;
      releaseAt_.reset();
    }
    // Still held when the suspend event never reached the application.
    releaseLock();
    callback_(kPowerEventResumeAutomatic);
    takeLock();
  }

  void takeLock() {
    inhibitCall_ = sd_bus_slot_unref(inhibitCall_);
    const int r = sd_bus_call_method_async(bus_, &inhibitCall_, kLogindService, kLogindPath, kLogindManager,
                                           "Inhibit", &Session::inhibitReplyThunk, this, "ssss", "sleep",
                                           options_.who.c_str(), options_.why.c_str(), "delay");
    if (r < 0) log("Sleep/wake: cannot ask logind for a sleep delay lock (" + errorText(r) + ").");
  }

  void onInhibitReply(sd_bus_message* reply) {
    if (sd_bus_message_is_method_error(reply, nullptr) > 0) {
      const sd_bus_error* e = sd_bus_message_get_error(reply);
      std::string reason = e != nullptr && e->name != nullptr ? e->name : "unknown error";
      if (e != nullptr && e->message != nullptr) reason += std::string(": ") + e->message;
      log("Sleep/wake: no sleep delay lock from logind (" + reason + "); going on without it.");
      return;
    }
    int fd = -1;
    const int r = sd_bus_message_read(reply, "h", &fd);
    if (r < 0) {
      log("Sleep/wake: logind's answer to Inhibit is not a file descriptor (" + errorText(r) + ").");
      return;
    }
    // The descriptor belongs to the message; keep a copy of our own.
    const int own = ::fcntl(fd, F_DUPFD_CLOEXEC, 3);
    if (own < 0) {
      log("Sleep/wake: cannot keep the sleep delay lock (" + errorText(-errno) + ").");
      return;
    }
    bool late = false;
    {
      std::lock_guard lock(mutex_);
      late = preparingForSleep_;
    }
    // A lock granted after logind announced the suspend holds nothing up; the next
    // one is taken after the wake.
    if (late) {
      ::close(own);
      return;
    }
    releaseLock();
    lockFd_ = own;
  }

  void releaseLockWhenDue() {
    bool due = false;
    {
      std::lock_guard lock(mutex_);
      if (releaseAt_ && *releaseAt_ <= Clock::now()) {
        releaseAt_.reset();
        due = true;
      }
    }
    if (due) releaseLock();
  }

  // Closing the descriptor is what releases the lock.
  void releaseLock() {
    if (lockFd_ >= 0) ::close(std::exchange(lockFd_, -1));
  }

  void wake() {
    if (wakeFd_ < 0) return;
    const std::uint64_t one = 1;
    [[maybe_unused]] const auto n = ::write(wakeFd_, &one, sizeof one);
  }

  void log(const std::string& line) const {
    if (options_.log) options_.log(line);
  }

  static int prepareForSleepThunk(sd_bus_message* message, void* session, sd_bus_error* /*error*/) {
    int sleeping = 0;
    if (sd_bus_message_read(message, "b", &sleeping) < 0) return 0;
    try {
      static_cast<Session*>(session)->onPrepareForSleep(sleeping != 0);
    } catch (...) {
    }
    return 0;
  }

  static int inhibitReplyThunk(sd_bus_message* reply, void* session, sd_bus_error* /*error*/) {
    try {
      static_cast<Session*>(session)->onInhibitReply(reply);
    } catch (...) {
    }
    return 0;
  }

  sd_bus* const bus_;
  const PowerEventCallback callback_;
  const LogindOptions options_;
  sd_bus_slot* signalSlot_ = nullptr;
  sd_bus_slot* inhibitCall_ = nullptr;
  int lockFd_ = -1;
  int wakeFd_ = -1;
  std::thread thread_;

  std::mutex mutex_;
  bool stopping_ = false;
  bool preparingForSleep_ = false;
  // Suspend events forwarded but not yet reported delivered.
  unsigned undeliveredSuspends_ = 0;
  std::optional<Clock::time_point> releaseAt_;
};

LogindPowerNotifications::LogindPowerNotifications(LogindOptions options) : options_(std::move(options)) {}

LogindPowerNotifications::~LogindPowerNotifications() {
  std::map<PowerRegistration, std::unique_ptr<Session>> sessions;
  {
    std::lock_guard lock(mutex_);
    sessions.swap(sessions_);
  }
}

std::optional<PowerRegistration> LogindPowerNotifications::registerSuspendResume(PowerEventCallback callback) {
  if (callback == nullptr) return std::nullopt;
  sd_bus* bus = nullptr;
  const int r = sd_bus_open_system(&bus);
  if (r < 0) {
    if (options_.log)
      options_.log("Sleep/wake: no system bus (" + errorText(r) + "); suspend and resume will not be reported.");
    return std::nullopt;
  }
  auto session = std::make_unique<Session>(bus, callback, options_);
  if (!session->start()) return std::nullopt;
  std::lock_guard lock(mutex_);
  const PowerRegistration registration = ++last_;
  sessions_.emplace(registration, std::move(session));
  return registration;
}

void LogindPowerNotifications::unregisterSuspendResume(PowerRegistration registration) {
  std::unique_ptr<Session> session;
  {
    std::lock_guard lock(mutex_);
    auto it = sessions_.find(registration);
    if (it == sessions_.end()) return;
    session = std::move(it->second);
    sessions_.erase(it);
  }
  // Destroyed outside the lock: it joins the session's thread.
}

void LogindPowerNotifications::eventDelivered(std::uint32_t eventType) {
  if (eventType != kPowerEventSuspend) return;
  std::lock_guard lock(mutex_);
  for (auto& [registration, session] : sessions_) session->suspendDelivered();
}

}  // namespace sleep_wake_manager
