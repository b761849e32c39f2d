/*
 * Keeps the play state of the pads in one table, written by three listeners set up in the
 * constructor. A global setting dump updates the pads in turn, a single report updates one, and
 * the end of an initialized connection stores an empty table. Both kinds of report go through
 * updateState, which checks codes and pad numbers for them.
 */
#include "providers/device/sound_pad_state_service.h"

#include <ostream>
#include <variant>

#include "core/log.h"
#include "core/log_failure.h"

namespace providers {

std::ostream& operator<<(std::ostream& out, SoundPadState state) { return out << state.toString(); }

SoundPadStateService::SoundPadStateService(GlobalSettingDumpService& dumps, AdvPatchDataDumpService& advPatchData,
                                           DeviceInitializationService& initialization)
    : dumps_(dumps), advPatchData_(advPatchData), initialization_(initialization) {
  const auto onError = core::logFailure("Receiving pad states");
  subscriptions_.add(dumps_.onReceived().listen(
      [this](const parameter::GlobalSettingDump& dump) {
        const auto& states = dump.soundPadStates();
        // Each pad is stored separately, so listeners can see the table between two pads of one
        // dump. An unknown code skips its own pad and the others still go in.
        for (int pad = 0; pad < kPadCount; ++pad) updateState(pad, states[static_cast<std::size_t>(pad)]);
      },
      onError));
  subscriptions_.add(advPatchData_.onReceived().listen(
      [this](const parameter::AdvPatchDataDump& dump) {
        if (const auto* report = std::get_if<parameter::SoundPadStateData>(&dump.data()))
          updateState(report->padNumber(), report->state());
      },
      onError));
  subscriptions_.add(initialization_.onEvent().listen(
      [this](DeviceInitializationEvent event) {
        if (event == DeviceInitializationEvent::deinitialized) data_.add({});
      },
      onError));
}

// The checks come before the copy, so a rejected report publishes nothing: code 2 has no state,
// and pad 4 is one past the last.
void SoundPadStateService::updateState(int padNumber, int code) {
  const auto state = SoundPadState::from(code);
  if (!state || padNumber < 0 || padNumber >= kPadCount) return;
  SoundPadStateTable table = data_.value();
  table.insert_or_assign(padNumber, *state);
  data_.add(std::move(table));
}

}  // namespace providers
