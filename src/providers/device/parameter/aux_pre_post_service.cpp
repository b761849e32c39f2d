/*
 * Keeps one table of aux send points fed from three kinds of device message. Each source is turned
 * into a stream of complete tables, so the single merged listener stores them without knowing
 * where they came from. A dump builds a table from nothing, while a single change is applied to a
 * copy of the table held at that moment. The user's edits take the same copy-and-replace path but
 * are stored directly and sent to the device, bypassing the stream of reported tables.
 */
#include "providers/device/parameter/aux_pre_post_service.h"

#include <cstddef>
#include <ostream>
#include <variant>

#include "core/log.h"
#include "core/log_failure.h"

namespace providers {

using parameter::ParameterType;

std::ostream& operator<<(std::ostream& out, AuxPrePostState state) { return out << state.toString(); }

AuxPrePostService::AuxPrePostService(GlobalSettingDumpService& dumps, AdvPatchDataDumpService& advPatchData,
                                     ParameterChangeService& changes)
    : dumps_(dumps), advPatchData_(advPatchData), changes_(changes) {
  subscriptions_.add(
      core::merge(getDataFromGlobalSettingDump(), getDataFromAdvPatchDataDump(), getDataFromParameterChange())
          .listen(
              [this](const AuxPrePostTable& table) {
                // Stored before it is announced, so a listener of reported() that reads the
                // current table finds the one it was just given.
                data_.add(table);
                reported_.add(table);
              },
                  core::logFailure("Receiving aux send points")));
}

core::Stream<AuxPrePostTable> AuxPrePostService::getDataFromGlobalSettingDump() const {
  return dumps_.onReceived().map([](const parameter::GlobalSettingDump& dump) {
    AuxPrePostTable table;
    for (const auto& codes : dump.auxPrePost()) {
      std::vector<AuxPrePostState> row;
      row.reserve(codes.size());
      // A code without a meaning reads as pre.
      for (const int code : codes) row.push_back(AuxPrePostState::from(code).value_or(AuxPrePostState::pre));
      table.push_back(std::move(row));
    }
    return table;
  });
}

core::Stream<AuxPrePostTable> AuxPrePostService::getDataFromAdvPatchDataDump() const {
  return advPatchData_.onReceived().filterMap(
      [this](const parameter::AdvPatchDataDump& dump) -> std::optional<AuxPrePostTable> {
        const auto* data = std::get_if<parameter::AdvAuxPrePostData>(&dump.data());
        if (!data) return std::nullopt;
        const auto state = AuxPrePostState::from(data->state());
        // An unknown code drops the whole report and the entry keeps its state, unlike in a dump,
        // where every position needs some value.
        if (!state) return std::nullopt;
        return createReplacedList(data->channel(), data->bus(), *state);
      });
}

core::Stream<AuxPrePostTable> AuxPrePostService::getDataFromParameterChange() const {
  return changes_.onReceived().filterMap(
      [this](const parameter::ParameterChange& change) -> std::optional<AuxPrePostTable> {
        if (change.parameterType() != ParameterType::auxPrePost) return std::nullopt;
        const auto* data = std::get_if<parameter::AuxPrePostData>(&change.data());
        if (!data) return std::nullopt;
        const auto state = AuxPrePostState::from(data->state());
        if (!state) return std::nullopt;
        // For an entry outside the table this is an unchanged copy, which is still stored and
        // announced as reported.
        return createReplacedList(data->channel(), data->bus(), *state);
      });
}

AuxPrePostTable AuxPrePostService::createReplacedList(int channel, int bus, AuxPrePostState state) const {
  AuxPrePostTable table = data_.value();
  if (bus < 0 || channel < 0) return table;
  const auto row = static_cast<std::size_t>(bus);
  const auto column = static_cast<std::size_t>(channel);
  // The row is tested first, so table[row] is only read when it exists. Before the first dump the
  // table is empty and nothing matches.
  if (row < table.size() && column < table[row].size()) table[row][column] = state;
  return table;
}

core::Stream<core::Unit> AuxPrePostService::update(int bus, int channel, AuxPrePostState state) {
  // The helper and the message data take channel before bus, the reverse of this method's
  // parameters. All are plain ints, so a swapped pair would compile.
  data_.add(createReplacedList(channel, bus, state));
  return changes_.send(parameter::ParameterChange(ParameterType::auxPrePost,
                                                  parameter::AuxPrePostData(channel, bus, state.code())));
}

}  // namespace providers
