#pragma once

// Suspend and resume on a Linux desktop, from logind over the system D-Bus.
//
// Each registration opens its own connection to the system bus (the address in
// DBUS_SYSTEM_BUS_ADDRESS when set) and serves it on a thread of its own:
// - logind's PrepareForSleep(true) is reported as power event 4 and
//   PrepareForSleep(false) as 18;
// - while registered it holds a logind "delay" inhibitor lock for sleep, so logind
//   waits (up to its InhibitDelayMaxSec, 5 s by default) before suspending. The lock
//   is released `lockReleaseDelay` after the suspend event has reached the
//   application (eventDelivered(4)), which gives the editor time to close the
//   device's ports, and taken again after the wake.
// Without a system bus the registration is refused; without logind, or when logind
// refuses the lock, events still come as they are emitted and nothing is held.

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "sleep_wake_manager/native/power_notifications.h"

namespace sleep_wake_manager {

struct LogindOptions {
  // How long the sleep delay lock is kept after the suspend event has reached the
  // application. The editor closes its ports within a few turns of its loop (a few
  // milliseconds); one second leaves room for a busy loop and stays well below
  // logind's own limit on the delay.
  std::chrono::milliseconds lockReleaseDelay{1000};
  // Shown by `systemd-inhibit --list` for the lock.
  std::string who = "Mirel Editor";
  std::string why = "Closing the connection to the Mirel device before sleep";
  // Diagnostic lines (no bus, no lock, connection lost). Any thread; may be empty.
  std::function<void(std::string_view)> log;
};

class LogindPowerNotifications final : public PowerNotifications {
 public:
  explicit LogindPowerNotifications(LogindOptions options);
  LogindPowerNotifications() : LogindPowerNotifications(LogindOptions()) {}
  // Ends every registration still active.
  ~LogindPowerNotifications() override;

  std::optional<PowerRegistration> registerSuspendResume(PowerEventCallback callback) override;
  // Closes the connection (releasing the lock) and joins its thread; after it has
  // returned the callback is not called for this registration any more.
  void unregisterSuspendResume(PowerRegistration registration) override;
  void eventDelivered(std::uint32_t eventType) override;

 private:
  class Session;

  LogindOptions options_;
  std::mutex mutex_;
  std::map<PowerRegistration, std::unique_ptr<Session>> sessions_;
  PowerRegistration last_ = 0;
};

}  // namespace sleep_wake_manager
