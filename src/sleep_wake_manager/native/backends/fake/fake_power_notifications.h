#pragma once

// Power notifications that a test drives: it reports suspend and resume with emit(),
// from any thread, and sees what was registered and delivered.

#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>
#include <vector>

#include "sleep_wake_manager/native/power_notifications.h"

namespace sleep_wake_manager {

class FakePowerNotifications final : public PowerNotifications {
 public:
  std::optional<PowerRegistration> registerSuspendResume(PowerEventCallback callback) override;
  void unregisterSuspendResume(PowerRegistration registration) override;
  void eventDelivered(std::uint32_t eventType) override;

  // Later registrations are refused (as by a system without power notifications).
  void refuseRegistrations(bool refuse);

  // Reports a power event on the calling thread to the callback of every active
  // registration. Like an operating system, it does not wait for a registration
  // being ended at the same time: a callback may run after its unregistration.
  void emit(std::uint32_t eventType);

  // Registrations not yet ended.
  std::size_t activeRegistrations() const;
  // Every registration ever made, ended or not.
  std::size_t registrationCount() const;
  // Unregistration calls, including those for unknown registrations.
  std::size_t unregistrationCount() const;
  // The events reported through eventDelivered(), in order.
  std::vector<std::uint32_t> deliveredEvents() const;

 private:
  mutable std::mutex mutex_;
  std::map<PowerRegistration, PowerEventCallback> active_;
  PowerRegistration last_ = 0;
  std::size_t unregistrations_ = 0;
  bool refuse_ = false;
  std::vector<std::uint32_t> delivered_;
};

}  // namespace sleep_wake_manager
