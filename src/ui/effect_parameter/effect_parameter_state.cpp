/*
 * Holds the list of values the dials show and passes edits on to the history. Neither change() nor
 * submit() touches that list: it moves on only when the service's stream reports a new one.
 */
#include "ui/effect_parameter/effect_parameter_state.h"

#include "core/log.h"

namespace ui {

EffectParameterDialogState::EffectParameterDialogState(providers::EfxParamService& params,
                                                       providers::EditHistoryService& history)
    : params_(params), history_(history), values_(params.data().value()) {
  subscriptions_.add(params_.data().listen(
      [this](const providers::EfxParams& values) { values_.add(values); },
      [](const core::Error& e) { core::log("Following the effect parameters failed: " + e.message); }));
}

void EffectParameterDialogState::change(int position, int value) {
  // Handed over at once; the service logs a message that could not be sent.
  if (!notice_.value().empty()) notice_.add({});
  history_.updateEfxParam(position, value);
}

void EffectParameterDialogState::submit(int position, const std::string& text) {
  const EffectDial shown = dial(position);
  const std::string told = clampedText(position, text);
  // Compared first, so that typing valid values one after another does not emit an empty notice
  // each time.
  if (told != notice_.value()) notice_.add(told);
  history_.updateEfxParam(position, submittedValue(text, shown.value, shown.min, shown.max));
}

}  // namespace ui
