#include "providers/device/device_keep_alive_service.h"

#include "core/log.h"

namespace providers {

using Event = DeviceInitializationEvent;

DeviceKeepAliveService::DeviceKeepAliveService(DeviceInitializationService& initialization,
                                               FileTransferModeService& fileTransfer, ParameterService& parameters)
    : initialization_(initialization), fileTransfer_(fileTransfer), parameters_(parameters) {
  // Stays subscribed after errors: every failed attempt restarts the initialization.
  subscriptions_.add(createKeepAliveStream().listen([](bool) {},
                                                    [this](const core::Error&) {
                                                      core::log("Device keep alive message is timeout. Try to reinitialize.");
                                                      initialization_.initialize();
                                                    }));
}

core::Stream<bool> DeviceKeepAliveService::createKeepAliveStream() {
  auto fromEvents = initialization_.onEvent().filterMap([this](Event e) -> std::optional<bool> {
    if (e == Event::initialized) return !fileTransfer_.isOn().value();
    if (e == Event::deinitialized) return false;
    return std::nullopt;
  });
  auto transferSwitchedOn = fileTransfer_.isOn()
                                .pairwise()
                                .filter([](const std::pair<bool, bool>& p) { return !p.first && p.second; })
                                .map([](const std::pair<bool, bool>&) { return false; });
  return core::merge(fromEvents, transferSwitchedOn).switchMap([this](bool enabled) {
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
