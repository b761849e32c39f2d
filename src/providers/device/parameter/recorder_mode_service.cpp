/*
 * Tracks one mode value from two sources and requests changes to it. Dumps and the device's
 * parameter changes are each reduced to an optional number, merged, and written to both
 * recorderMode_ and reported_. send() works separately: it writes recorderMode_ once the device
 * has acknowledged, and never touches reported_.
 */
#include "providers/device/parameter/recorder_mode_service.h"

#include <optional>
#include <variant>

#include "core/log.h"
#include "core/log_failure.h"

namespace providers {

using parameter::ParameterType;

namespace {

std::optional<int> getStateFromGlobalSettingDump(const parameter::GlobalSettingDump& dump) {
  return dump.setting(ParameterType::recorderMode);
}

std::optional<int> getStateFromParameterChange(const parameter::ParameterChange& change) {
  if (change.parameterType() != ParameterType::recorderMode) return std::nullopt;
  const auto* data = std::get_if<parameter::CommonSettingData>(&change.data());
  // A matching type does not prove the payload is common setting data, so a mismatch is dropped.
  if (!data) return std::nullopt;
  return data->value();
}

}  // namespace

RecorderModeService::RecorderModeService(GlobalSettingDumpService& dumps, ParameterChangeService& changes)
    : changes_(changes) {
  subscriptions_.add(core::merge(dumps.onReceived().filterMap(getStateFromGlobalSettingDump),
                                 changes_.onReceived().filterMap(getStateFromParameterChange))
                         .listen(
                             [this](int mode) {
                               // Stored before it is reported, so a listener of reported_ finds
                               // the new mode already in place.
                               recorderMode_.add(mode);
                               reported_.add(mode);
                             },
                                 core::logFailure("Receiving the recorder mode")));
}

core::Stream<bool> RecorderModeService::send(int mode) {
  return changes_
      .sendRequest(parameter::ParameterChange(ParameterType::recorderMode, parameter::CommonSettingData(mode)))
      .endOnError()
      .tap([this, mode](bool acknowledged) {
        // Only true stores the mode; a refusal leaves the old one, and the answer still reaches
        // the caller.
        if (acknowledged) recorderMode_.add(mode);
      });
}

}  // namespace providers
