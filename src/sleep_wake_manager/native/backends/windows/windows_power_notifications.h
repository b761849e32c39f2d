#pragma once

// Suspend and resume on Windows: PowerRegisterSuspendResumeNotification with a
// callback (powrprof). The operating system calls back on a thread of its own,
// without context; this header does not include the Windows headers.

#include "sleep_wake_manager/native/power_notifications.h"

namespace sleep_wake_manager {

class WindowsPowerNotifications final : public PowerNotifications {
 public:
  // The registration's callback is kept in one process-wide slot (the operating
  // system passes no context back): every registration reports to the callback of
  // the latest one. The plug-in only ever registers its one forwarding function.
  std::optional<PowerRegistration> registerSuspendResume(PowerEventCallback callback) override;
  void unregisterSuspendResume(PowerRegistration registration) override;
};

}  // namespace sleep_wake_manager
