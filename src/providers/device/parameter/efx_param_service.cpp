/*
 * Keeps the flat list of effect parameter values in step with the device and sends the user's
 * edits to it. Dumps deliver the whole list; single changes are written into a copy of the current
 * one, so all three sources end as full lists in one merged listener. An edit is stored and sent
 * without passing through that listener, which keeps it out of the reported lists.
 */
#include "providers/device/parameter/efx_param_service.h"

#include <variant>

#include "core/log.h"
#include "core/log_failure.h"

namespace providers {

using parameter::ParameterType;

EfxParamService::EfxParamService(GlobalSettingDumpService& dumps, AdvPatchDataDumpService& advPatchData,
                                 ParameterChangeService& changes)
    : dumps_(dumps), advPatchData_(advPatchData), changes_(changes) {
  subscriptions_.add(
      core::merge(getDataFromGlobalSettingDump(), getDataFromAdvPatchDataDump(), getDataFromParameterChange())
          .listen(
              [this](const EfxParams& list) {
                // The current list is updated before the report goes out, so both agree for anyone
                // reacting to the report.
                data_.add(list);
                reported_.add(list);
              },
                  core::logFailure("Receiving effect parameters")));
}

core::Stream<EfxParams> EfxParamService::getDataFromGlobalSettingDump() const {
  return dumps_.onReceived().map([](const parameter::GlobalSettingDump& dump) { return dump.efxParams(); });
}

core::Stream<EfxParams> EfxParamService::getDataFromAdvPatchDataDump() const {
  return advPatchData_.onReceived().filterMap([this](const parameter::AdvPatchDataDump& dump) -> std::optional<EfxParams> {
    const auto* data = std::get_if<parameter::AdvEfxParamData>(&dump.data());
    if (!data) return std::nullopt;
    // None for a position outside the list, which filterMap drops: nothing is stored or reported.
    return createReplacedList(data->paramNumber(), data->paramValue(), data->efxNumber());
  });
}

core::Stream<EfxParams> EfxParamService::getDataFromParameterChange() const {
  return changes_.onReceived().filterMap([this](const parameter::ParameterChange& change) -> std::optional<EfxParams> {
    if (change.parameterType() != ParameterType::efxParam) return std::nullopt;
    const auto* data = std::get_if<parameter::EfxParamData>(&change.data());
    if (!data) return std::nullopt;
    return createReplacedList(data->paramNumber(), data->value(), data->efxNumber());
  });
}

// Effect 3, parameter 1 gives 1 + 2 × 3 = 7. The sum is made in long long, so large numbers from a
// message cannot overflow before the range check.
std::optional<std::size_t> EfxParamService::getIndexFrom(int paramNumber, int efxNumber) {
  // The parameter number is not checked on its own: effect 0, parameter 2 is position 2.
  const long long index = paramNumber + 2LL * efxNumber;
  if (index < 0 || index >= static_cast<long long>(initialData.size())) return std::nullopt;
  return static_cast<std::size_t>(index);
}

std::optional<EfxParams> EfxParamService::createReplacedList(int paramNumber, int value, int efxNumber) const {
  const auto index = getIndexFrom(paramNumber, efxNumber);
  if (!index) return std::nullopt;
  EfxParams list = data_.value();
  list[*index] = value;
  return list;
}

core::Stream<core::Unit> EfxParamService::update(int index, int value) {
  // Checked before anything is stored, so a bad index neither changes the list nor reaches the
  // device.
  if (index < 0 || index >= static_cast<int>(initialData.size())) return core::Stream<core::Unit>::empty();
  EfxParams list = data_.value();
  list[static_cast<std::size_t>(index)] = value;
  data_.add(list);
  // Undoes getIndexFrom() and splits the value into 7-bit halves, low half first. Index 7 becomes
  // effect 3, parameter 1; value 300 becomes 44 and 2, as 2 × 128 + 44 = 300. The halves hold 14
  // bits, so values are expected within 0 to 16383.
  return changes_.send(parameter::ParameterChange(
      ParameterType::efxParam, parameter::EfxParamData(index / 2, index & 1, value & 0x7F, (value >> 7) & 0x7F)));
}

}  // namespace providers
