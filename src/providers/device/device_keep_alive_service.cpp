#include "providers/device/device_keep_alive_service.h"

#include "core/log.h"
#include "providers/device/parameter/midi/midi_message_service.h"

namespace providers {

using Event = DeviceInitializationEvent;

DeviceKeepAliveService::DeviceKeepAliveService(DeviceInitializationService& initialization,
                                               FileTransferModeService& fileTransfer, ParameterService& parameters)
    : initialization_(initialization), fileTransfer_(fileTransfer), parameters_(parameters) {
  // Stays subscribed after errors: every failed attempt restarts the initialization.
  // A request whose connection ended is no failure of the device: the keep-alive stops
  // with the connection.
  subscriptions_.add(createKeepAliveStream().listen([](bool) {},
                                                    [this](const core::Error& e) {
                                                      if (e.as<ConnectionEndedError>()) return;
                                                      core::log("Device keep alive message is timeout. Try to reinitialize.");
                                                      initialization_.initialize();
                                                    }));
}

// Follows both states, whichever changes last: a re-initialization that ends while
// the device is still in file transfer mode (leaving it restarts the connection first)
// and the mode's later change to off. The initialized state is the one the events
// tell from this service's start on (it is created before the first initialization).
core::Stream<bool> DeviceKeepAliveService::createKeepAliveStream() {
  auto initialized = initialization_.onEvent()
                         .filter([](Event e) { return e == Event::initialized || e == Event::deinitialized; })
                         .map([](Event e) { return e == Event::initialized; })
                         .startWith(false);
  return core::combineLatest(initialized, fileTransfer_.isOn(),
                             [](bool isInitialized, bool transferOn) { return isInitialized && !transferOn; })
      .distinct()
      .switchMap([this](bool enabled) {
        core::log(std::string("DeviceKeepAliveService: isEnabled = ") + (enabled ? "true" : "false"));
        return enabled ? keepAlive() : core::just(false);
      });
}

core::Stream<bool> DeviceKeepAliveService::keepAlive() {
  return parameters_.sendCommonCommand(parameter::CommonCommand::keepAlive, false)
      .switchMap([](bool acknowledged) { return core::timer(kPause).map([acknowledged](core::Unit) { return acknowledged; }); })
      .repeat();
}

}  // namespace providers
