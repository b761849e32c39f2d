/*
 * Keeps suspend and resume callbacks in memory under rising numbers and lets emit() play the
 * system's part by calling the active ones. Registrations, unregistrations and delivered events
 * are recorded to be read back. One mutex guards all this state.
 */
#include "sleep_wake_manager/native/backends/fake/fake_power_notifications.h"

namespace sleep_wake_manager {

std::optional<PowerRegistration> FakePowerNotifications::registerSuspendResume(PowerEventCallback callback) {
  std::lock_guard lock(mutex_);
  if (refuse_ || callback == nullptr) return std::nullopt;
  // Raised only after the refusals above, so registrationCount() can return it as the number of
  // successful registrations.
  const PowerRegistration registration = ++last_;
  active_.emplace(registration, callback);
  return registration;
}

void FakePowerNotifications::unregisterSuspendResume(PowerRegistration registration) {
  std::lock_guard lock(mutex_);
  // Counts every call, also one whose number is not active.
  ++unregistrations_;
  active_.erase(registration);
}

void FakePowerNotifications::eventDelivered(std::uint32_t eventType) {
  std::lock_guard lock(mutex_);
  delivered_.push_back(eventType);
}

void FakePowerNotifications::refuseRegistrations(bool refuse) {
  std::lock_guard lock(mutex_);
  refuse_ = refuse;
}

void FakePowerNotifications::emit(std::uint32_t eventType) {
  std::vector<PowerEventCallback> callbacks;
  {
    // The lock covers only the copying, so a callback can call back into this object, for example
    // eventDelivered(), without a deadlock.
    std::lock_guard lock(mutex_);
    for (const auto& [registration, callback] : active_) callbacks.push_back(callback);
  }
  for (auto callback : callbacks) callback(eventType);
}

std::size_t FakePowerNotifications::activeRegistrations() const {
  std::lock_guard lock(mutex_);
  return active_.size();
}

std::size_t FakePowerNotifications::registrationCount() const {
  std::lock_guard lock(mutex_);
  return static_cast<std::size_t>(last_);
}

std::size_t FakePowerNotifications::unregistrationCount() const {
  std::lock_guard lock(mutex_);
  return unregistrations_;
}

std::vector<std::uint32_t> FakePowerNotifications::deliveredEvents() const {
  std::lock_guard lock(mutex_);
  return delivered_;
}

}  // namespace sleep_wake_manager
