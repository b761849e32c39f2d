#pragma once

// The operating system's suspend/resume notification, behind one narrow interface.
//
// The plug-in registers a plain callback (no context: a late call can never reach
// an object that has gone) and gets power events numbered as on Windows, whatever
// the backend: 4 when the system is about to suspend, 18 when it has resumed.
// Backends: logind (Linux, D-Bus), windows (the power notification calls) and fake
// (tests).

#include <cstdint>
#include <optional>

namespace sleep_wake_manager {

// Power event types.
inline constexpr std::uint32_t kPowerEventSuspend = 4;  // the system is about to suspend
// The system has resumed because a user pressed a key or moved the mouse; always
// preceded by kPowerEventResumeAutomatic, so the plug-in ignores it.
inline constexpr std::uint32_t kPowerEventResumeSuspend = 7;
inline constexpr std::uint32_t kPowerEventResumeAutomatic = 18;  // the system has resumed

// Called by a backend, on a thread of its own, with each power event type.
using PowerEventCallback = void (*)(std::uint32_t eventType);

// Identifies one registration; 0 is never one.
using PowerRegistration = std::uint64_t;

class PowerNotifications {
 public:
  PowerNotifications() = default;
  PowerNotifications(const PowerNotifications&) = delete;
  PowerNotifications& operator=(const PowerNotifications&) = delete;
  virtual ~PowerNotifications() = default;

  // Starts reporting suspend and resume to `callback`. None when the system refuses
  // (no power notification service); nothing will be reported then. Platform thread.
  virtual std::optional<PowerRegistration> registerSuspendResume(PowerEventCallback callback) = 0;

  // Stops a registration. A callback already under way on the backend's thread may
  // still be running, or even start, while this returns: the callback must cope
  // (the plug-in's forwarder does). Platform thread.
  virtual void unregisterSuspendResume(PowerRegistration registration) = 0;

  // Tells the backend that the event forwarded for `eventType` has reached the
  // application. Platform thread. The logind backend holds off the suspend until
  // then; others ignore it.
  virtual void eventDelivered(std::uint32_t eventType) { static_cast<void>(eventType); }
};

}  // namespace sleep_wake_manager
