#pragma once

#include <optional>
#include <string_view>

#include "models/parameter/parameter_type.h"

namespace providers {

// The values the editor offers for what a snapshot holds, lowest and highest, as the
// device codes them: a check before a value is sent that the panels make by offering
// only these.
struct ValueRange {
  int min;
  int max;
};

// The ranges of the setting table (models/parameter/setting_table.h), for what a
// snapshot holds.

// A one-byte setting of snapshotSettings() (its options: battery type 0–2, MIDI channel
// 0–15, …); none for any other parameter.
std::optional<ValueRange> settingRange(parameter::ParameterType type);

// A per-channel setting's range: a pad's play mode (one-shot, loop, hold), its level
// (-INF, -48 dB … +10 dB; 49 is 0 dB), a MIDI clock sync channel (off, on).
ValueRange channelSettingRange(parameter::ChannelSetting setting);

// The effect parameter at `position` (effect × 2 + parameter): decay, dwell, tone,
// feedback and repeat 0–100, the delay and echo times 10–2000 (milliseconds).
ValueRange efxParamRange(int position);

// A MIDI note.
inline constexpr ValueRange kMidiNoteRange{0, 127};

}  // namespace providers
