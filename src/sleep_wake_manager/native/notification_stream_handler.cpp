#include "sleep_wake_manager/native/notification_stream_handler.h"

#include <utility>

#include "sleep_wake_manager/native/power_event_forwarder.h"

namespace sleep_wake_manager {

std::optional<std::int32_t> eventValueFor(std::uint32_t powerEventType) {
  switch (powerEventType) {
    case kPowerEventSuspend:
      return kEventSleep;
    case kPowerEventResumeAutomatic:
      return kEventWake;
    default:
      // Among them kPowerEventResumeSuspend, which always follows an automatic resume.
      return std::nullopt;
  }
}

// One listening: the sink it sends to. Owned by the handler while it is current and
// seen weakly by the tasks that deliver its events, which therefore find it gone
// once the listening has ended. Platform thread only.
struct NotificationStreamHandler::Listening {
  std::unique_ptr<plugin_sdk::EventSink> sink;
  std::shared_ptr<PowerNotifications> backend;
};

NotificationStreamHandler::NotificationStreamHandler(std::shared_ptr<PowerNotifications> backend,
                                                     PostToPlatform postToPlatform)
    : backend_(std::move(backend)), postToPlatform_(std::move(postToPlatform)) {}

NotificationStreamHandler::~NotificationStreamHandler() { stopListening(); }

std::optional<plugin_sdk::StreamHandlerError> NotificationStreamHandler::onListen(
    const plugin_sdk::Value& /*arguments*/, std::unique_ptr<plugin_sdk::EventSink> events) {
  // The channel cancels a listening before it starts the next; should it not, the
  // old registration is ended here, so there is never more than one.
  stopListening();
  listening_ = std::make_shared<Listening>(Listening{std::move(events), backend_});
  if (shutDown_ || !backend_) return std::nullopt;

  std::weak_ptr<Listening> weak = listening_;
  // Runs on the backend's thread, under the forwarder's lock.
  forwarderTicket_ = PowerEventForwarder::instance().bind([weak, post = postToPlatform_](std::uint32_t type) {
    const auto value = eventValueFor(type);
    if (!value) return;
    post([weak, type, value = *value] {
      auto listening = weak.lock();
      if (!listening || !listening->sink) return;
      listening->sink->success(plugin_sdk::Value(value));
      listening->backend->eventDelivered(type);
    });
  });
  // A refusal is not reported: the listening goes on and no events come.
  registration_ = backend_->registerSuspendResume(&forwardPowerEvent);
  return std::nullopt;
}

std::optional<plugin_sdk::StreamHandlerError> NotificationStreamHandler::onCancel(
    const plugin_sdk::Value& /*arguments*/) {
  stopListening();
  return std::nullopt;
}

void NotificationStreamHandler::shutDown() {
  stopListening();
  shutDown_ = true;
}

void NotificationStreamHandler::stopListening() {
  // Unregistered first, without holding the forwarder's lock: a backend may wait
  // for its thread, which may be waiting for that lock.
  if (auto registration = std::exchange(registration_, std::nullopt)) backend_->unregisterSuspendResume(*registration);
  // Emptied even when the registration was refused, so the slot never refers to a
  // listening that has ended.
  if (auto ticket = std::exchange(forwarderTicket_, 0)) PowerEventForwarder::instance().clear(ticket);
  listening_.reset();
}

}  // namespace sleep_wake_manager
