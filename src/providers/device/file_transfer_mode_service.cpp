/*
 * Keeps two flags, the mode and whether a switch is under way, from three sources: what the device
 * reports, connection resets and the switches requested here. Dumps and parameter changes are
 * reduced to on or off and merged into one listener that writes isOn_. A switch goes through
 * send(), which guards isSwitching_, and switchAndConfirm(), which turns each outcome into one
 * bool. A switch listens to the dumps itself for its confirmation, separately from the
 * constructor's listener.
 */
#include "providers/device/file_transfer_mode_service.h"

#include <memory>
#include <variant>

#include "core/log.h"
#include "core/log_failure.h"
#include "models/parameter/parameter_change.h"

namespace providers {

using parameter::ParameterType;

namespace {

// sdCardReaderMode 1 is file transfer mode; any other value is off.
std::optional<bool> getStateFromGlobalSettingDump(const parameter::GlobalSettingDump& dump) {
  const auto value = dump.setting(ParameterType::sdCardReaderMode);
  // No value means the dump says nothing about the mode: filterMap drops it, and isOn_ keeps what
  // it had instead of falling to off.
  if (!value) return std::nullopt;
  return *value == 1;
}

std::optional<bool> getStateFromParameterChange(const parameter::ParameterChange& change) {
  if (change.parameterType() != ParameterType::sdCardReaderMode) return std::nullopt;
  // The parameter type alone doesn't settle which alternative the variant holds, so get_if checks
  // it and a mismatch is ignored.
  const auto* data = std::get_if<parameter::CommonSettingData>(&change.data());
  if (!data) return std::nullopt;
  return data->value() == 1;
}

}  // namespace

FileTransferModeService::FileTransferModeService(GlobalSettingDumpService& dumps, ParameterChangeService& changes,
                                                 DeviceInitializationService& initialization)
    : dumps_(dumps), changes_(changes), initialization_(initialization) {
  subscriptions_.add(core::merge(dumps_.onReceived().filterMap(getStateFromGlobalSettingDump),
                                 changes_.onReceived().filterMap(getStateFromParameterChange))
                         .listen([this](bool on) { isOn_.add(on); }, core::logFailure("Following the file transfer mode")));
  subscriptions_.add(modeResetEvents(initialization_).listen(
      [this](DeviceInitializationEvent) {
        // Both flags fall together, so a switch cut short by a failed initialization does not
        // leave isSwitching_ on.
        isOn_.add(false);
        isSwitching_.add(false);
      },
      core::logFailure("Following the file transfer mode")));
}

core::Stream<bool> FileTransferModeService::send(bool on) {
  return core::Stream<bool>([this, on](const core::SinkPtr<bool>& down) {
    isSwitching_.add(true);
    // Shared by the teardown and the tap below, both of which outlive this lambda's run.
    auto finished = std::make_shared<bool>(false);
    // A listener that leaves before the end ends the switching state too.
    down->addTeardown([this, finished] {
      // After the value has arrived this must do nothing: a later send() may already have set
      // isSwitching_ to true again.
      if (!*finished) isSwitching_.add(false);
    });
    switchAndConfirm(on)
        .tap([this, finished](bool) {
          *finished = true;
          // Cleared upstream of the listener, which therefore already finds the switching state
          // over when it gets the value.
          isSwitching_.add(false);
        })
        .subscribe(down);
  });
}

core::Stream<bool> FileTransferModeService::switchAndConfirm(bool on) {
  const parameter::ParameterChange change(ParameterType::sdCardReaderMode, parameter::CommonSettingData(on ? 1 : 0));
  core::Stream<bool> acknowledged =
      on ? changes_.sendRequest(change)
         : initialization_.startCommunication(true).switchMap(
               [this, change](const midi::IdentityReply&) { return changes_.sendRequest(change); });
  // One answer counts; a stream that ends without one is a failure too.
  return acknowledged.first()
      .onErrorReturn(false)
      .tap([this, on](bool ok) {
        // Set before the confirmation is awaited, which is why a missing confirmation yields false
        // yet leaves the new mode in isOn_.
        if (ok) isOn_.add(on);
      })
      .switchMap([this, on](bool ok) -> core::Stream<bool> {
        // A rejection and an error both arrive here as false, and no dump is awaited. Otherwise
        // the delay counts against the limit: a matching dump 4600 ms after the acknowledgement
        // would be taken at 5100 ms, past 5000, and gives false.
        if (!ok) return core::just(false);
        // Only a dump that arrives after the acknowledgement confirms the new mode.
        return dumps_.onReceived()
            .filterMap(getStateFromGlobalSettingDump)
            .filter([on](bool mode) { return mode == on; })
            .first()
            .map([](bool) { return true; })
            .delay(kConfirmDelay)
            .timeout(kConfirmLimit)
            .onErrorReturn(false);
      });
}

}  // namespace providers
