/*
 * Holds the fixed tables that describe a snapshot's settings and effect parameters, and translates
 * between device models and their names.
 */
#include "providers/snapshot/snapshot.h"

namespace providers {
namespace {

using parameter::ParameterType;

// The second column is the member name in snapshot files: the reader demands these names and
// refuses others, so renaming one makes existing files unreadable. The third is display text.
constexpr std::array<SnapshotSetting, 11> kSettings{{
    {ParameterType::batteryType, "batteryType", "Battery type", false},
    {ParameterType::autoPowerOff, "autoPowerOff", "Auto power off", false},
    {ParameterType::mixerControlViaMidi, "mixerControlViaMidi", "Mixer control via MIDI", false},
    {ParameterType::recorderMode, "recorderMode", "Recorder mode", false},
    {ParameterType::midiOutMode, "midiOutMode", "MIDI out mode", false},
    {ParameterType::midiChannel, "midiChannel", "MIDI channel", false},
    {ParameterType::usbMixMinus, "usbMixMinus", "USB mix minus", true},
    {ParameterType::midiClockSyncSource, "midiClockSyncSource", "MIDI clock source", true},
    {ParameterType::monitorPoint, "monitorPoint", "Monitor point", true},
    {ParameterType::subOutPoint, "subOutPoint", "Sub out point", true},
    {ParameterType::usbAudioIFMode, "usbAudioIFMode", "Audio interface mode", true},
}};

// Two labels per effect, in the same effect order as the names in the snapshot file: position 7 is
// effect 3, parameter 1, "Delay feedback".
constexpr std::array<std::string_view, kSnapshotEfxParamCount> kEfxLabels{
    "Hall decay",  "Hall tone",   "Room decay",     "Room tone",  "Spring dwell",
    "Spring tone", "Delay time",  "Delay feedback", "Echo time",  "Echo repeat",
};

}  // namespace

std::span<const SnapshotSetting> snapshotSettings() { return kSettings; }

std::string_view efxParamLabel(int position) {
  // An unknown position gets a general label instead of an index outside the table.
  if (position < 0 || position >= kSnapshotEfxParamCount) return "Effect parameter";
  return kEfxLabels[static_cast<std::size_t>(position)];
}

std::string_view modelName(midi::DeviceType model) {
  return model == midi::DeviceType::mirelMax ? "MirelMax" : "Mirel";
}

// Must accept exactly what modelName returns, or written files could not be read back; the
// comparison is case-sensitive.
std::optional<midi::DeviceType> modelNamed(std::string_view name) {
  if (name == "Mirel") return midi::DeviceType::mirel;
  if (name == "MirelMax") return midi::DeviceType::mirelMax;
  return std::nullopt;
}

}  // namespace providers
