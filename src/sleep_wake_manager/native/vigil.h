#pragma once

// The sleep/wake plug-in (vigil): tells the application when the computer is about
// to sleep and when it has woken, on the event channel
// "sleep_wake_manager/notification_event" (1: sleep, 2: wake; channel_names.h).

#include <memory>

#include "channels/plugin_sdk/plugin_registrar.h"
#include "sleep_wake_manager/channel_names.h"
#include "sleep_wake_manager/native/notification_stream_handler.h"
#include "sleep_wake_manager/native/power_notifications.h"

namespace sleep_wake_manager {

// The plug-in object; the registrar owns it until the host destroys the registrar.
class Vigil final : public plugin_sdk::Plugin {
 public:
  // Installs the channel with `backend`: the system's power notifications in the
  // plug-in library (its export chooses them), the fake ones in tests. Platform thread.
  static void RegisterWithRegistrar(plugin_sdk::PluginRegistrar* registrar,
                                    std::shared_ptr<PowerNotifications> backend);

  explicit Vigil(std::shared_ptr<NotificationStreamHandler> handler);
  // Runs while the host destroys the registrar: ends the listening (and with it the
  // power registration) while the registrar's functions still work. The channel
  // keeps the handler a little longer.
  ~Vigil() override;
  Vigil(const Vigil&) = delete;
  Vigil& operator=(const Vigil&) = delete;

 private:
  std::shared_ptr<NotificationStreamHandler> handler_;
};

}  // namespace sleep_wake_manager
