#include "providers/snapshot/value_ranges.h"

#include <array>
#include <utility>

namespace providers {
namespace {

using parameter::ParameterType;

const std::array<std::pair<ParameterType, ValueRange>, 11> kSettingRanges{{
    {ParameterType::batteryType, {0, 2}},          // alkaline, NiMH, lithium
    {ParameterType::autoPowerOff, {0, 1}},         // never, after 10 hours
    {ParameterType::mixerControlViaMidi, {0, 1}},  // 0: on
    {ParameterType::recorderMode, {0, 1}},         // multi-track, master
    {ParameterType::midiOutMode, {0, 1}},          // out, thru
    {ParameterType::midiChannel, {0, 15}},         // CH 1 … CH 16
    {ParameterType::usbMixMinus, {0, 1}},
    {ParameterType::midiClockSyncSource, {0, 2}},
    {ParameterType::monitorPoint, {0, 2}},  // pre master fader, + comp, post master fader
    {ParameterType::subOutPoint, {0, 2}},
    {ParameterType::usbAudioIFMode, {0, 1}},  // multi-track, stereo mix
}};

constexpr std::array<ValueRange, 10> kEfxRanges{{
    {0, 100}, {0, 100},    // Hall decay, tone
    {0, 100}, {0, 100},    // Room decay, tone
    {0, 100}, {0, 100},    // Spring dwell, tone
    {10, 2000}, {0, 100},  // Delay time, feedback
    {10, 2000}, {0, 100},  // Echo time, repeat
}};

}  // namespace

std::optional<ValueRange> settingRange(ParameterType type) {
  for (const auto& [setting, range] : kSettingRanges) {
    if (setting == type) return range;
  }
  return std::nullopt;
}

ValueRange efxParamRange(int position) {
  if (position < 0 || position >= static_cast<int>(kEfxRanges.size())) return {0, 0};
  return kEfxRanges[static_cast<std::size_t>(position)];
}

}  // namespace providers
