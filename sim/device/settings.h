#pragma once

#include <array>
#include <optional>
#include <span>
#include <vector>

#include "models/midi/identity.h"
#include "models/parameter/parameter_type.h"
#include "models/parameter/setting_table.h"

namespace sim {

// One setting the device takes from a parameter change: its range, its factory
// default, whether it has one value per pad/channel, which model has it, and whether
// the global setting dump carries it (the play button and the SD card tests are
// actions, not stored settings).
struct SettingInfo {
  parameter::ParameterType type;
  int channels;  // 0: a single value; 4: one value per pad (or clock sync channel) 0–3
  int min;
  int max;
  int defaultValue;
  bool mirelMaxOnly;
  bool stored;
};

// Every setting of both models: the setting table's rows (models/parameter/
// setting_table.h), in the order of the MirelMax's dump, the actions last.
std::span<const SettingInfo> allSettings();

// The setting of `type` on `model`, or none when the model has no such setting.
std::optional<SettingInfo> findSetting(parameter::ParameterType type, midi::DeviceType model);

// The effect parameters: 5 effects × 2 parameters, list position = effect × 2 + parameter.
inline constexpr int kEfxParamCount = parameter::kEfxParamCount;
struct EfxParamRange {
  int min;
  int max;
  int defaultValue;
};
EfxParamRange efxParamRange(int position);  // REQUIRES: 0 ≤ position < 10

// The MIDI CC number table a model starts with and returns to on a factory reset: one
// number per mixer parameter, each a different number the table offers (never 32,
// 96–101 or 120–127).
std::vector<int> defaultMidiCcNumbers(midi::DeviceType model);

// Aux send points: 3 buses × channelCount channels; pre 0, post 1. Buses 0 and 1 (the
// monitor sends) start pre fader, bus 2 post fader.
inline constexpr int kAuxBusCount = 3;
int defaultAuxPrePost(int bus);

// The pads' MIDI notes at the factory: 36, 38, 40, 41 (a drum kit's kick, snare, toms).
inline constexpr std::array<int, 4> kDefaultPadNotes{36, 38, 40, 41};

}  // namespace sim
