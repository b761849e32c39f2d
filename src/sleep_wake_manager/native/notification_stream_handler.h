#pragma once

// The stream handler of "sleep_wake_manager/notification_event": while the
// application listens, it is registered for the system's suspend and resume and
// sends 1 for a suspend (power event 4) and 2 for a resume (power event 18).
//
// Threads: onListen, onCancel, shutDown and the destructor run on the platform
// thread. Power events arrive on the backend's thread through the process-wide
// PowerEventForwarder; each is handed to the platform thread and sent there, and
// only if the listening it was reported for is still the current one, so nothing is
// sent after the cancel that ended the listening has returned.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "channels/plugin_sdk/event_channel.h"
#include "sleep_wake_manager/channel_names.h"
#include "sleep_wake_manager/native/power_notifications.h"

namespace sleep_wake_manager {

// The channel value for a power event type; none for the types the application
// does not hear about.
std::optional<std::int32_t> eventValueFor(std::uint32_t powerEventType);

class NotificationStreamHandler final : public plugin_sdk::StreamHandler {
 public:
  // Runs a task on the platform thread, later; callable from any thread.
  using PostToPlatform = std::function<void(std::function<void()>)>;

  NotificationStreamHandler(std::shared_ptr<PowerNotifications> backend, PostToPlatform postToPlatform);
  // Does what a cancel does, so no power event can reach a destroyed handler.
  ~NotificationStreamHandler() override;
  NotificationStreamHandler(const NotificationStreamHandler&) = delete;
  NotificationStreamHandler& operator=(const NotificationStreamHandler&) = delete;

  // Takes the sink and registers for power events. Never refuses: when the system
  // refuses the registration no events come.
  std::optional<plugin_sdk::StreamHandlerError> onListen(const plugin_sdk::Value& arguments,
                                                         std::unique_ptr<plugin_sdk::EventSink> events) override;
  // Unregisters and drops the sink. Never refuses.
  std::optional<plugin_sdk::StreamHandlerError> onCancel(const plugin_sdk::Value& arguments) override;

  // Ends the listening for good: the registrar (and with it the way to the platform
  // thread) is going away. Later listens take the sink but register nothing.
  void shutDown();

 private:
  struct Listening;

  void stopListening();

  std::shared_ptr<PowerNotifications> backend_;
  PostToPlatform postToPlatform_;
  // The current listening: its sink. Empty while nobody listens.
  std::shared_ptr<Listening> listening_;
  // The backend's registration; empty while not registered.
  std::optional<PowerRegistration> registration_;
  // The forwarder binding of the current listening; 0 when none.
  std::uint64_t forwarderTicket_ = 0;
  bool shutDown_ = false;
};

}  // namespace sleep_wake_manager
