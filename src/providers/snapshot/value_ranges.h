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

// A one-byte setting of snapshotSettings() (its options: battery type 0–2, MIDI channel
// 0–15, …); none for any other parameter.
std::optional<ValueRange> settingRange(parameter::ParameterType type);

// The effect parameter at `position` (effect × 2 + parameter): decay, dwell, tone,
// feedback and repeat 0–100, the delay and echo times 10–2000 (milliseconds).
ValueRange efxParamRange(int position);

// A pad's play mode (one-shot, loop, hold), its level (-INF, -48 dB … +10 dB; 49 is
// 0 dB), a MIDI note, a MIDI clock sync channel (off, on).
inline constexpr ValueRange kPadPlayModeRange{0, 2};
inline constexpr ValueRange kPadLevelRange{0, 59};
inline constexpr ValueRange kMidiNoteRange{0, 127};
inline constexpr ValueRange kOnOffRange{0, 1};

}  // namespace providers
