#pragma once

#include <string>

#include "core/stream.h"
#include "core/subjects.h"
#include "core/subscription.h"
#include "providers/device/parameter/efx_param_service.h"
#include "providers/history/edit_history_service.h"
#include "ui/effect_parameter/effect_parameter_model.h"

namespace ui {

// The effect parameter dialog without Qt: the ten values it shows, kept up to date with
// the device (a dump or a change made on the device shows at once), and the user's
// edits, each sent to the device at once: every step of a dial drag, and a typed value.
// There is nothing to apply or cancel. Opened, it shows the values as they are then.
// The edits go through the edit history (a drag is one step to undo).
//
// The service outlives it. Loop thread only.
class EffectParameterDialogState {
 public:
  EffectParameterDialogState(providers::EfxParamService& params, providers::EditHistoryService& history);
  EffectParameterDialogState(const EffectParameterDialogState&) = delete;
  EffectParameterDialogState& operator=(const EffectParameterDialogState&) = delete;

  // The current values first, then every list the service stores.
  core::ValueStream<providers::EfxParams> values() const { return values_.stream(); }
  // The dial of `position` (0 to 9) as it is shown now.
  EffectDial dial(int position) const { return effectDial(values_.value(), position); }

  // A drag step on the dial of `position` reached `value` (already within its range).
  void change(int position, int value);
  // The user typed `text` into the dial of `position`: a number is clamped to the
  // parameter's range (and notice() says so), anything else sends the value shown again.
  void submit(int position, const std::string& text);
  // What the last typed value became when it was out of range (clampedText); emptied by
  // the next edit.
  core::ValueStream<std::string> notice() const { return notice_.stream(); }

 private:
  providers::EfxParamService& params_;
  providers::EditHistoryService& history_;
  core::ValueHolder<providers::EfxParams> values_;
  core::ValueHolder<std::string> notice_{{}};
  core::SubscriptionBag subscriptions_;  // last: cancelled first
};

}  // namespace ui
