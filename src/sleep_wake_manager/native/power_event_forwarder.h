#pragma once

// The one process-wide slot between the operating system's power callback, which
// has no context, and the stream handler that is listening.
//
// Threads: bound and emptied on the platform thread, used on the backend's thread.
// All three happen under the slot's one lock, and the bound function runs under it,
// so once clear() has returned the function it emptied is not running and never
// runs again.

#include <cstdint>
#include <functional>
#include <mutex>

namespace sleep_wake_manager {

class PowerEventForwarder {
 public:
  using Target = std::function<void(std::uint32_t eventType)>;

  // The process-wide slot.
  static PowerEventForwarder& instance();

  PowerEventForwarder() = default;
  PowerEventForwarder(const PowerEventForwarder&) = delete;
  PowerEventForwarder& operator=(const PowerEventForwarder&) = delete;

  // Binds the slot to `target`, replacing (and destroying) whatever it held. Returns
  // the binding's ticket, never 0. `target` must not use the slot itself.
  std::uint64_t bind(Target target);

  // Empties the slot when it still holds the binding `ticket`; a later binding (of
  // another listener) stays. Returns whether it emptied the slot.
  bool clear(std::uint64_t ticket);

  // Calls the bound function with `eventType`; false when the slot is empty.
  bool forward(std::uint32_t eventType);

  bool bound() const;

 private:
  mutable std::mutex mutex_;
  Target target_;
  std::uint64_t ticket_ = 0;
  std::uint64_t lastTicket_ = 0;
};

// The plug-in's power notification callback (a PowerEventCallback): hands the event
// to the process-wide slot. Any thread; never throws.
void forwardPowerEvent(std::uint32_t eventType);

}  // namespace sleep_wake_manager
