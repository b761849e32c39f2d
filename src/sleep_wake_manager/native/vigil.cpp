/*
 * Wires the power notifications to the event channel through one stream handler, shared by the
 * channel and the plug-in object, whose destructor shuts it down.
 */
#include "sleep_wake_manager/native/vigil.h"

#include <chrono>
#include <string_view>
#include <utility>

namespace sleep_wake_manager {

void Vigil::RegisterWithRegistrar(plugin_sdk::PluginRegistrar* registrar,
                                  std::shared_ptr<PowerNotifications> backend) {
  auto handler = std::make_shared<NotificationStreamHandler>(
      std::move(backend),
      [registrar](std::function<void()> task) { registrar->postTask(std::chrono::milliseconds(0), std::move(task)); });
  plugin_sdk::EventChannel(registrar->messenger(), kNotificationEventChannel).setStreamHandler(handler);
  // Moves the local reference away, so this must come after setStreamHandler(), which still needs
  // it.
  registrar->addPlugin(std::make_unique<Vigil>(std::move(handler)));
}

Vigil::Vigil(std::shared_ptr<NotificationStreamHandler> handler) : handler_(std::move(handler)) {}

Vigil::~Vigil() {
  if (handler_) handler_->shutDown();
}

}  // namespace sleep_wake_manager
