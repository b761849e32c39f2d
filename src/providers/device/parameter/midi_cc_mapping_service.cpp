/*
 * Keeps the list of CC numbers in step with the device and sends edits of it. The constructor sets
 * up two flows: lists from global setting dumps and default-list replies go to data_, while lists
 * from dumps and the device's own parameter changes go to reported_. Edits run the other way, and
 * both update(value, index) and reset() end in update(list), which stores the list and then sends
 * it. reset() needs an earlier storeTemporarily(), whose copy it sends back.
 */
#include "providers/device/parameter/midi_cc_mapping_service.h"

#include <cstddef>
#include <variant>

#include "core/launch.h"
#include "core/log.h"
#include "core/log_failure.h"
#include "models/midi/message.h"

namespace providers {

using parameter::ParameterType;

MidiCCMappingService::MidiCCMappingService(GlobalSettingDumpService& dumps, AdvPatchDataDumpService& advPatchData,
                                           ParameterChangeService& changes)
    : dumps_(dumps), advPatchData_(advPatchData), changes_(changes) {
  // The device's own MIDI CC changes (parameter changes of midiCCNumber) are not
  // followed: the list changes with the next dump.
  const auto onError = core::logFailure("Receiving MIDI CC numbers");
  subscriptions_.add(core::merge(getDataFromGlobalSettingDump(), getDataFromAdvPatchDataDump())
                         .listen([this](const std::vector<int>& list) { data_.add(list); }, onError));
  subscriptions_.add(core::merge(getDataFromGlobalSettingDump(), getDataFromParameterChange())
                         .listen([this](const std::vector<int>& list) { reported_.add(list); }, onError));
}

core::Stream<std::vector<int>> MidiCCMappingService::getDataFromGlobalSettingDump() const {
  return dumps_.onReceived().map([](const parameter::GlobalSettingDump& dump) { return dump.midiCcNumbers(); });
}

core::Stream<std::vector<int>> MidiCCMappingService::getDataFromAdvPatchDataDump() const {
  return advPatchData_.onReceived().filterMap(
      [](const parameter::AdvPatchDataDump& dump) -> std::optional<std::vector<int>> {
        // get_if gives null for every other kind of advanced patch data, and those dumps are
        // dropped.
        const auto* data = std::get_if<parameter::MidiCCNumberDefaultData>(&dump.data());
        if (!data) return std::nullopt;
        return data->numbers();
      });
}

core::Stream<std::vector<int>> MidiCCMappingService::getDataFromParameterChange() const {
  return changes_.onReceived().filterMap([](const parameter::ParameterChange& change) -> std::optional<std::vector<int>> {
    const auto* data = std::get_if<parameter::MidiCCNumberData>(&change.data());
    // Both the type and the payload have to match; the null test also guards the dereference
    // below.
    if (change.parameterType() != ParameterType::midiCCNumber || !data) return std::nullopt;
    return data->numbers();
  });
}

core::Stream<core::Unit> MidiCCMappingService::update(int value, int index) {
  const std::vector<int>& current = data_.value();
  if (index < 0 || static_cast<std::size_t>(index) >= current.size()) return core::Stream<core::Unit>::empty();
  std::vector<int> list;
  list.reserve(current.size());
  // Builds a new list and leaves the stored one alone. With {7, 10, 0}, update(10, 0) gives {10,
  // 0, 0}: position 0 takes the 10 and position 1 loses it. With value 0 the other positions keep
  // what they had, since a 0 is only rewritten as 0.
  for (std::size_t i = 0; i < current.size(); ++i) {
    if (i == static_cast<std::size_t>(index)) {
      list.push_back(value);
    } else {
      // The number moves here: whoever had it is unmapped.
      list.push_back(current[i] == value ? 0 : current[i]);
    }
  }
  return update(std::move(list));
}

core::Stream<core::Unit> MidiCCMappingService::update(std::vector<int> list) {
  // Stored as a copy before the list is moved into the message; the other way round, a moved-from
  // list would be stored.
  data_.add(list);
  return changes_.send(parameter::ParameterChange(ParameterType::midiCCNumber, parameter::MidiCCNumberData(std::move(list))));
}

void MidiCCMappingService::storeTemporarily() {
  // A second call replaces the list kept by the first.
  storeData_ = data_.value();
  core::log("MidiCCMappingService.storeTemporarily: " + midi::listText(*storeData_));
}

core::Stream<core::Unit> MidiCCMappingService::reset() {
  if (!storeData_) {
    core::log("MidiCCMappingService.reset: _storeData is null. Cannot reset.");
    return core::Stream<core::Unit>::empty();
  }
  // Passes a copy, so the kept list survives and reset() can be called again.
  auto sent = update(*storeData_);
  core::log("MidiCCMappingService.reset: " + midi::listText(*storeData_));
  return sent;
}

// Leaves storeData_ alone, so reset() still goes back to the kept list after the defaults have
// arrived.
core::Stream<core::Unit> MidiCCMappingService::setDefault() {
  // The reply itself reaches the list through the advanced patch data stream.
  return core::launch(advPatchData_.sendMidiCCNumberDefaultRequest()
                          .map([](const parameter::MidiCCNumberDefaultData&) { return core::Unit{}; })
                          .endOnError()
                          .tapError(core::logFailure("MidiCCMappingService.setDefault")));
}

}  // namespace providers
