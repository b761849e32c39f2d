#include "providers/snapshot/snapshot.h"

namespace providers {
namespace {

using parameter::ParameterType;

constexpr std::array<SnapshotSetting, 11> kSettings{{
    {ParameterType::batteryType, "batteryType", "Battery type", false, 2},
    {ParameterType::autoPowerOff, "autoPowerOff", "Auto power off", false, 1},
    {ParameterType::mixerControlViaMidi, "mixerControlViaMidi", "Mixer control via MIDI", false, 1},
    {ParameterType::recorderMode, "recorderMode", "Recorder mode", false, 1},
    {ParameterType::midiOutMode, "midiOutMode", "MIDI out mode", false, 1},
    {ParameterType::midiChannel, "midiChannel", "MIDI channel", false, 15},
    {ParameterType::usbMixMinus, "usbMixMinus", "USB mix minus", true, 1},
    {ParameterType::midiClockSyncSource, "midiClockSyncSource", "MIDI clock source", true, 2},
    {ParameterType::monitorPoint, "monitorPoint", "Monitor point", true, 2},
    {ParameterType::subOutPoint, "subOutPoint", "Sub out point", true, 2},
    {ParameterType::usbAudioIFMode, "usbAudioIFMode", "Audio interface mode", true, 1},
}};

constexpr std::array<std::string_view, kSnapshotEfxParamCount> kEfxLabels{
    "Hall decay",  "Hall tone",   "Room decay",     "Room tone",  "Spring dwell",
    "Spring tone", "Delay time",  "Delay feedback", "Echo time",  "Echo repeat",
};

constexpr std::array<ValueRange, kSnapshotEfxParamCount> kEfxRanges{{
    {0, 100}, {0, 100}, {0, 100}, {0, 100}, {0, 100},
    {0, 100}, {10, 2000}, {0, 100}, {10, 2000}, {0, 100},
}};

}  // namespace

std::span<const SnapshotSetting> snapshotSettings() { return kSettings; }

std::span<const std::string_view, kSnapshotEfxParamCount> snapshotEfxParamLabels() { return kEfxLabels; }

std::span<const ValueRange, kSnapshotEfxParamCount> snapshotEfxParamRanges() { return kEfxRanges; }

std::string_view modelName(midi::DeviceType model) {
  return model == midi::DeviceType::mirelMax ? "MirelMax" : "Mirel";
}

std::optional<midi::DeviceType> modelNamed(std::string_view name) {
  if (name == "Mirel") return midi::DeviceType::mirel;
  if (name == "MirelMax") return midi::DeviceType::mirelMax;
  return std::nullopt;
}

}  // namespace providers
