#include "sleep_wake_manager/native/power_event_forwarder.h"

#include <utility>

namespace sleep_wake_manager {

PowerEventForwarder& PowerEventForwarder::instance() {
  static PowerEventForwarder forwarder;
  return forwarder;
}

std::uint64_t PowerEventForwarder::bind(Target target) {
  Target previous;
  std::uint64_t ticket = 0;
  {
    std::lock_guard lock(mutex_);
    previous = std::exchange(target_, std::move(target));
    ticket = ticket_ = ++lastTicket_;
  }
  // `previous` is destroyed here, outside the lock.
  return ticket;
}

bool PowerEventForwarder::clear(std::uint64_t ticket) {
  Target previous;
  {
    std::lock_guard lock(mutex_);
    if (ticket == 0 || ticket != ticket_) return false;
    previous = std::exchange(target_, nullptr);
    ticket_ = 0;
  }
  return true;
}

bool PowerEventForwarder::forward(std::uint32_t eventType) {
  std::lock_guard lock(mutex_);
  if (!target_) return false;
  target_(eventType);
  return true;
}

bool PowerEventForwarder::bound() const {
  std::lock_guard lock(mutex_);
  return static_cast<bool>(target_);
}

void forwardPowerEvent(std::uint32_t eventType) {
  // The caller is the operating system (or a backend thread standing for it):
  // nothing may propagate into it.
  try {
    PowerEventForwarder::instance().forward(eventType);
  } catch (...) {
  }
}

}  // namespace sleep_wake_manager
