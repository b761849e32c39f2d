#include "sim/device/settings.h"

namespace sim {
namespace {

using parameter::ParameterType;

constexpr std::array<SettingInfo, 18> kSettings{{
    // type                               ch min max def  max-only stored
    {ParameterType::batteryType,          0, 0, 2, 0,   false, true},   // alkaline, NiMH, lithium
    {ParameterType::autoPowerOff,         0, 0, 1, 1,   false, true},   // never, after 10 hours
    {ParameterType::mixerControlViaMidi,  0, 0, 1, 1,   false, true},   // 0 = on
    {ParameterType::recorderMode,         0, 0, 1, 0,   false, true},   // multi-track, master
    {ParameterType::usbAudioIFMode,       0, 0, 1, 1,   true,  true},   // multi-track, stereo mix
    {ParameterType::usbMixMinus,          0, 0, 1, 0,   true,  true},
    {ParameterType::midiClockSyncSource,  0, 0, 2, 0,   true,  true},   // auto, MIDI in, USB MIDI
    {ParameterType::midiClockSyncEnable,  4, 0, 1, 0,   true,  true},
    {ParameterType::soundPadPlayMode,     4, 0, 2, 0,   false, true},   // one-shot, loop, hold
    {ParameterType::soundPadLevel,        4, 0, 59, 49, false, true},   // -INF, -48 … +10 dB; 49 = 0 dB
    {ParameterType::sdCardReaderMode,     0, 0, 1, 0,   false, true},
    {ParameterType::midiOutMode,          0, 0, 1, 0,   false, true},   // out, thru
    {ParameterType::midiChannel,          0, 0, 15, 0,  false, true},   // CH 1 … CH 16
    {ParameterType::monitorPoint,         0, 0, 2, 2,   true,  true},   // pre master, + comp, post master
    {ParameterType::subOutPoint,          0, 0, 2, 0,   true,  true},
    {ParameterType::soundPadPlayBtn,      4, 0, 1, 0,   false, false},
    {ParameterType::sdCardQuickTest,      0, 0, 1, 0,   false, false},
    {ParameterType::sdCardFullTest,       0, 0, 1, 0,   false, false},
}};

// Hall, Room, Spring: DECAY/DWELL and TONE 0–100; Delay, Echo: TIME 10–2000 ms and
// FEEDBACK/REPEAT 0–100.
constexpr std::array<EfxParamRange, kEfxParamCount> kEfx{{
    {0, 100, 60}, {0, 100, 50},     // Hall
    {0, 100, 35}, {0, 100, 55},     // Room
    {0, 100, 50}, {0, 100, 40},     // Spring
    {10, 2000, 350}, {0, 100, 30},  // Delay
    {10, 2000, 500}, {0, 100, 40},  // Echo
}};

}  // namespace

std::span<const SettingInfo> allSettings() { return kSettings; }

std::optional<SettingInfo> findSetting(parameter::ParameterType type, midi::DeviceType model) {
  for (const auto& limits : kSettings) {
    if (limits.type != type) continue;
    if (limits.mirelMaxOnly && model != midi::DeviceType::mirelMax) return std::nullopt;
    // The MirelMax has no SD card test.
    if ((type == ParameterType::sdCardQuickTest || type == ParameterType::sdCardFullTest) &&
        model == midi::DeviceType::mirelMax) {
      return std::nullopt;
    }
    return limits;
  }
  return std::nullopt;
}

EfxParamRange efxParamRange(int position) { return kEfx[static_cast<std::size_t>(position)]; }

std::vector<int> defaultMidiCcNumbers(midi::DeviceType model) {
  std::vector<int> numbers;
  for (int n = 1; n < 120 && static_cast<int>(numbers.size()) < model.midiCcNumberCount(); ++n) {
    if (n == 32 || (n >= 96 && n <= 101)) continue;
    numbers.push_back(n);
  }
  return numbers;
}

int defaultAuxPrePost(int bus) { return bus < 2 ? 0 : 1; }

}  // namespace sim
