#pragma once

#include <array>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "models/midi/identity.h"
#include "models/midi/message.h"
#include "models/parameter/parameter_type.h"

namespace parameter {

// A sound pad's MIDI note in the global setting dump; notMapped 1 means no note.
class SoundPadMidiNote {
 public:
  SoundPadMidiNote(int midiNote, int notMapped) : midiNote_(midiNote), notMapped_(notMapped) {}
  int midiNote() const { return midiNote_; }
  int notMapped() const { return notMapped_; }
  std::string toString() const { return "SoundPadMidiNote"; }
  bool operator==(const SoundPadMidiNote&) const = default;

 private:
  int midiNote_;
  int notMapped_;
};

// The device's snapshot of all its settings. Values are raw bytes, unchecked;
// interpreting them is up to the services that mirror them.
class GlobalSettingDump {
 public:
  // Global setting key (ParameterTypeExt::getGlobalSettingKey) → value. Only the keys
  // the model's dump carries are present: 15 for a Mirel, 24 for a MirelMax.
  using Settings = std::map<std::string, int, std::less<>>;

  GlobalSettingDump(Settings settings, std::array<int, 4> soundPadStates,
                    std::vector<int> midiCcNumbers, std::array<SoundPadMidiNote, 4> soundPadMidiNotes,
                    std::array<int, 10> efxParams, std::array<std::vector<int>, 3> auxPrePost);

  const Settings& settings() const { return settings_; }
  // The raw play state of pads 0 to 3 (stop 0, play 1).
  const std::array<int, 4>& soundPadStates() const { return soundPadStates_; }
  // The MIDI CC number table: 66 entries (Mirel) or 94 (MirelMax).
  const std::vector<int>& midiCcNumbers() const { return midiCcNumbers_; }
  const std::array<SoundPadMidiNote, 4>& soundPadMidiNotes() const { return soundPadMidiNotes_; }
  // The 10 effect parameter values (low part + 128 × high part).
  const std::array<int, 10>& efxParams() const { return efxParams_; }
  // Three aux send lists, each with one raw state (pre 0, post 1) per mixer channel.
  const std::array<std::vector<int>, 3>& auxPrePost() const { return auxPrePost_; }

  // The value stored under getGlobalSettingKey(type, channel), or none.
  std::optional<int> setting(ParameterType type, std::optional<int> channel = std::nullopt) const;

  std::string toString() const { return "GlobalSettingDump"; }
  bool operator==(const GlobalSettingDump&) const = default;

 private:
  Settings settings_;
  std::array<int, 4> soundPadStates_;
  std::vector<int> midiCcNumbers_;
  std::array<SoundPadMidiNote, 4> soundPadMidiNotes_;
  std::array<int, 10> efxParams_;
  std::array<std::vector<int>, 3> auxPrePost_;
};

// Where a model's dump keeps each field that is no setting of the setting table (whose
// offsets are the table's): message offsets. The MIDI note's not-mapped flags follow the
// notes 4 bytes later; the closing 0xF7 of a dump of the minimum size is its last byte.
struct GlobalSettingDumpLayout {
  midi::DeviceType model;
  std::size_t minMessageSize;
  int minCount;
  std::size_t soundPadState;
  std::size_t midiCcNumber;
  std::size_t soundPadMidiNote;
  std::size_t efxParam;
  std::size_t auxPrePost;
};
const GlobalSettingDumpLayout& globalSettingDumpLayout(midi::DeviceType model);

// The request F0 52 00 00 2B F7.
midi::Message buildGlobalSettingDumpReq();

// The dump F0 52 00 00 2A <count low> <count high> <data…> F7, or none. The layout is
// told by the dump itself: MirelMax when it has at least 182 bytes and a count of at
// least 174, else Mirel when it has at least 139 bytes and a count of at least 131.
// Surplus data (beyond the minimum, or beyond the count) is ignored.
std::optional<GlobalSettingDump> parseGlobalSettingDump(const midi::Message& message);

}  // namespace parameter
