#pragma once

// Test doubles for the Linux system bus: a dbus-daemon of the test's own, and a
// logind that answers Inhibit on it.

#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <systemd/sd-bus.h>

#include "support/process/child_process.h"

namespace dbus_test {

// Polls `condition` until it holds or `limit` has passed; the one place where the
// tests wait on real time (another process, or a backend's thread).
bool eventually(const std::function<bool()>& condition,
                std::chrono::milliseconds limit = std::chrono::milliseconds(10'000));

// A dbus-daemon listening on a unix socket in a temporary folder, standing for the
// system bus: DBUS_SYSTEM_BUS_ADDRESS points at it while this lives. The daemon ends
// with the test program, however the program ends.
class PrivateSystemBus {
 public:
  PrivateSystemBus();
  // Stops the daemon, removes the folder and restores DBUS_SYSTEM_BUS_ADDRESS.
  ~PrivateSystemBus();
  PrivateSystemBus(const PrivateSystemBus&) = delete;
  PrivateSystemBus& operator=(const PrivateSystemBus&) = delete;

  // Empty when the daemon did not start (failure() says why).
  const std::string& address() const { return address_; }
  const std::string& failure() const { return failure_; }

  // Sends logind's PrepareForSleep(sleeping) signal on the bus with dbus-send, as
  // logind does before a suspend (true) and after the wake (false). True when
  // dbus-send succeeded.
  bool emitPrepareForSleep(bool sleeping) const;

 private:
  std::filesystem::path folder_;
  std::optional<test_support::ChildProcess> daemon_;
  std::string address_;
  std::string failure_;
  std::optional<std::string> previousAddress_;
};

// What a caller asked logind's Inhibit for.
struct InhibitRequest {
  std::string what;
  std::string who;
  std::string why;
  std::string mode;
};

// A logind of the test's own: owns org.freedesktop.login1 on the bus at `address`
// and answers Manager.Inhibit, with the write end of a pipe (granted) or with an
// error (refused). The test keeps each read end and so sees when every copy of the
// lock has been closed.
class FakeLogind {
 public:
  enum class Locks { granted, refused };
  FakeLogind(const std::string& address, Locks locks);
  ~FakeLogind();
  FakeLogind(const FakeLogind&) = delete;
  FakeLogind& operator=(const FakeLogind&) = delete;

  // Empty when it serves the name; otherwise why not.
  const std::string& failure() const { return failure_; }

  std::vector<InhibitRequest> requests() const;
  // Whether the lock granted for request `index` is still held by anyone.
  bool lockHeld(std::size_t index) const;

 private:
  void serve();
  void onInhibit(sd_bus_message* call);
  static int onMessage(sd_bus_message* message, void* self, sd_bus_error* error);

  const Locks locks_;
  sd_bus* bus_ = nullptr;
  sd_bus_slot* object_ = nullptr;
  std::string failure_;
  std::atomic<bool> stopping_{false};
  std::thread thread_;

  mutable std::mutex mutex_;
  std::vector<InhibitRequest> requests_;
  std::vector<int> lockReadEnds_;  // -1 for a refused request
};

}  // namespace dbus_test
