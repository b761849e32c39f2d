/*
 * Drives a connection from an opened pair of ports to the initialized state. A change of the pair
 * triggers initialize() or cancel(); initialize() listens to startCommunication(), whose steps are
 * chained so that one starts when the one before has yielded. Success ends in markInitialized(). A
 * failure of any step is turned into an event, after cancel() has reset the state shared by all
 * paths.
 */
#include "providers/device/device_initialization_service.h"

#include <charconv>

#include "core/log.h"
#include "core/log_failure.h"

namespace providers {

namespace {

using Event = DeviceInitializationEvent;

// Runs `log` with each value and passes the value on.
template <class T>
core::Stream<T> logged(core::Stream<T> s, std::string line) {
  // The line is captured by value because the tap runs after this function has returned. Errors
  // pass without a log line.
  return s.tap([line](const T&) { core::log(line); });
}

}  // namespace

DeviceInitializationService::DeviceInitializationService(DeviceConnectionService& connection,
                                                         AdvPatchDataDumpService& advPatchData,
                                                         ParameterService& parameters, SdCardInfoService& sdCard,
                                                         SoundPadFileNameService& fileNames,
                                                         DeviceDateTimeService& dateTime)
    : connection_(connection),
      advPatchData_(advPatchData),
      parameters_(parameters),
      sdCard_(sdCard),
      fileNames_(fileNames),
      dateTime_(dateTime) {
  // The holder replays its seed (none): a connectionChanged and a clean-up at start-up.
  subscriptions_.add(connection_.midiDevice().connectedDevice().distinct().listen(
      [this](const ConnectedDevice& pair) {
        // Published first, so connectionChanged precedes any deinitialized that cancel() publishes
        // for the old pair.
        onEvent_.add(Event::connectionChanged);
        if (pair) {
          initialize();
        } else {
          cancel();
        }
      },
      core::logFailure("Following the device's ports")));
}

bool DeviceInitializationService::isFirmwareTooOld(const midi::IdentityReply& reply) {
  // An unknown model code gives none, which also differs from mirel, so such a device is not held
  // to the minimum.
  if (midi::DeviceType::from(reply.familyMemberCodeLsb()) != midi::DeviceType::mirel) return false;
  const std::string& text = reply.version();
  double version = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), version);
  // The whole text must be a number. An empty version, or one with a tail such as "1.11b", does
  // not count as too old.
  if (error != std::errc() || end != text.data() + text.size()) return false;
  // Compared as a decimal number: "1.02" is too old, "1.11" is not, and "1.2" counts as 1.20 and
  // passes.
  return version < 1.11;
}

core::Stream<core::Unit> DeviceInitializationService::initDevice() {
  // A refused version becomes a plain text error without an event, which startCommunication()
  // reports as initializationError.
  auto version = logged(advPatchData_.sendAppVersion(true).switchMap([](bool acknowledged) {
    return acknowledged ? core::just(core::Unit{}) : core::fail<core::Unit>(core::Error::text("App version check failed"));
  }),
                        "sendAppVersion done");
  return version
      .switchMap([this](core::Unit) { return logged(sdCard_.fetch(), "fetchSdCardInfo done"); })
      .switchMap([this](const midi::SdCardRemainSend&) {
        return logged(fileNames_.fetch(), "fetchFileNames and fetchAssignFileNames done");
      })
      .switchMap([this](bool) { return logged(dateTime_.sendNow(), "sendDateTime done"); })
      .map([](bool) { return core::Unit{}; });
}

core::Stream<midi::IdentityReply> DeviceInitializationService::startCommunication(bool forceReconnect) {
  using Reply = midi::IdentityReply;
  // This catchError covers the identity request alone, so a failure there becomes
  // illigalDeviceError; later errors go to the last handler. The firmware is checked before any
  // data is fetched.
  return connection_.sendIdentityRequest(forceReconnect)
      .catchError([](const core::Error&) {
        core::log("sendIdentityRequest error");
        return core::fail<Reply>(eventError(Event::illigalDeviceError));
      })
      .switchMap([](const Reply& reply) {
        core::log("sendIdentityRequest done");
        return isFirmwareTooOld(reply) ? core::fail<Reply>(eventError(Event::firmwareTooOldError)) : core::just(reply);
      })
      .switchMap([this](const Reply& reply) {
        // The dump itself is replaced by the reply, which has to travel down the chain because
        // markInitialized() needs it at the end.
        return logged(parameters_.fetchGlobalSettingDump().map([reply](const parameter::GlobalSettingDump&) { return reply; }),
                      "fetchGlobalSettingDump done");
      })
      .switchMap([this](const Reply& reply) { return initDevice().map([reply](core::Unit) { return reply; }); })
      .tap([this](const Reply& reply) {
        // A sequence of another service (leaving file transfer mode) that completes
        // after the one under way has failed: the device is initialized all the same.
        if (!isInitialized_.value() && !sequence_.active()) markInitialized(reply);
      })
      .catchError([this](const core::Error& e) {
        // Null when the error carries no event, as with a failed version check.
        const Event* known = e.as<Event>();
        const Event event = known ? *known : Event::initializationError;
        core::log("Device initialization failed");
        // Cleans up before publishing, so whoever receives the error event finds the device no
        // longer initialized.
        cancel();
        onEvent_.add(event);
        return core::fail<Reply>(eventError(event));
      });
}

void DeviceInitializationService::initialize() {
  // Stops a sequence still under way before its subscription is replaced.
  cancel();
  sequence_ = startCommunication().listen([this](const midi::IdentityReply& reply) { markInitialized(reply); },
                                          [](const core::Error&) {});  // the sequence has handled it: logged, cleaned up, published
}

void DeviceInitializationService::markInitialized(const midi::IdentityReply& reply) {
  // State, version and model are set before the event, so a listener of initialized can read them.
  isInitialized_.add(true);
  deviceVersion_.add(reply.version());
  // An unknown model leaves the last one in place, and an unchanged one is not published again.
  if (const auto type = midi::DeviceType::from(reply.familyMemberCodeLsb()); type && *type != deviceType_.value())
    deviceType_.add(*type);
  onEvent_.add(Event::initialized);
}

void DeviceInitializationService::cancel() {
  // Must be tested before the flag is reset below, or deinitialized would not be published.
  // Cancelling a sequence that had not completed publishes nothing.
  if (isInitialized_.value()) onEvent_.add(Event::deinitialized);
  sequence_.cancel();
  isInitialized_.add(false);
  deviceVersion_.add(std::nullopt);
  sdCard_.clear();
  fileNames_.clear();
  dateTime_.clear();
}

}  // namespace providers
