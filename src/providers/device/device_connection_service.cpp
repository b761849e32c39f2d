/*
 * Connects the ports in response to port notifications and lifecycle changes, and combines
 * connecting with the identity request into one retried stream.
 */
#include "providers/device/device_connection_service.h"

#include <memory>
#include <utility>

#include "core/log.h"
#include "core/log_failure.h"

namespace providers {

DeviceConnectionService::DeviceConnectionService(MidiDeviceService& device, AppLifeCycleService& lifeCycle,
                                                 IdentityRequestService& identity)
    : device_(device), lifeCycle_(lifeCycle), identity_(identity) {
  subscriptions_.add(device_.notification().listen(
      [this](const midi_connection::MidiNotification& n) {
        core::log(std::string(n.name()));
        // The returned stream is dropped, so this relies on connect() acting when called;
        // sendIdentityRequest() defers the same call for that reason.
        connect();
      },
      core::logFailure("MIDI port notifications")));
  subscriptions_.add(lifeCycle_.onChangeState().listen(
      [this](AppLifecycleState state) {
        // States other than resumed and paused leave the ports as they are.
        if (state == AppLifecycleState::resumed) {
          core::log("Receive AppLifecycleState.resumed notification. Try to reconnect midi device.");
          connect();
        } else if (state == AppLifecycleState::paused) {
          device_.disconnect();
        }
      },
      core::logFailure("Lifecycle notifications")));
  connect();
}

core::Stream<midi::IdentityReply> DeviceConnectionService::sendIdentityRequest(bool forceReconnect) {
  // The outer defer gives each listener its own closeFirst flag.
  return core::defer([this, forceReconnect] {
    // Only the first attempt closes the pair; the later ones keep the pair they
    // reopened, so the ports stay open when every attempt failed.
    auto closeFirst = std::make_shared<bool>(forceReconnect);
    // The inner defer runs again on a retry. With forceReconnect, exchange passes true once and
    // then false.
    auto attempt = core::defer([this, closeFirst] { return connect(std::exchange(*closeFirst, false)); })
                       .switchMap([this](core::Unit) { return identity_.send(); });
    // The first attempt is not counted as a retry: 5 retries make 6 attempts.
    return attempt.retry(forceReconnect ? kForcedIdentityRetries : kIdentityRetries);
  });
}

}  // namespace providers
