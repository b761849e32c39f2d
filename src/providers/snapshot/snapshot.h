#pragma once

#include <array>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "models/midi/identity.h"
#include "models/parameter/parameter_type.h"
#include "models/parameter/setting_table.h"

namespace providers {

// The snapshot file's format version this editor writes and reads.
inline constexpr int kSnapshotFormatVersion = 1;

// A one-byte setting the snapshot keeps: its parameter, its name in the file, what the
// user calls it, and whether only the MirelMax has it (the setting table's rows marked
// inSnapshot).
struct SnapshotSetting {
  parameter::ParameterType type;
  std::string_view key;
  std::string_view label;
  bool mirelMaxOnly;
};

// Every one-byte setting a snapshot holds, in the order a restore sends them. The
// audio interface mode comes last: the device restarts its USB audio interface when
// it changes, which ends the connection. File transfer mode, the play buttons and the
// SD card tests are actions of the moment, not settings, and are not kept.
std::span<const SnapshotSetting> snapshotSettings();

// One sound pad as a snapshot keeps it.
struct SnapshotPad {
  int playMode = 0;
  int level = 0;
  std::optional<int> midiNote;      // none: no note triggers the pad
  std::optional<std::string> file;  // none: no file assigned; else the file's name on the card
  bool operator==(const SnapshotPad&) const = default;
};

inline constexpr int kSnapshotPadCount = 4;
inline constexpr int kSnapshotEfxParamCount = parameter::kEfxParamCount;
// What the user calls the effect parameter at `position` (effect × 2 + parameter).
std::string_view efxParamLabel(int position);
inline constexpr int kSnapshotAuxBusCount = 3;
inline constexpr int kSnapshotClockChannelCount = 4;

// Everything the editor can set on the device, as one value.
struct Snapshot {
  midi::DeviceType model = midi::DeviceType::mirel;
  std::string firmware;               // as the device reports it ("1.11"); may be empty
  std::map<std::string, int> settings;  // snapshotSettings() key → value, the model's keys only
  std::vector<int> midiClockSyncEnable;  // per clock sync channel; MirelMax only (empty on a Mirel)
  std::vector<int> midiCcNumbers;        // the model's midiCcNumberCount entries; 0 not mapped
  std::array<int, kSnapshotEfxParamCount> efxParams{};  // effect × 2 + parameter
  std::vector<std::vector<int>> auxPrePost;  // 3 buses × channelCount; 0 pre, 1 post
  std::array<SnapshotPad, kSnapshotPadCount> pads{};
  bool operator==(const Snapshot&) const = default;
};

// The model's name as the user knows it and as the file names it: "Mirel", "MirelMax".
std::string_view modelName(midi::DeviceType model);
std::optional<midi::DeviceType> modelNamed(std::string_view name);

}  // namespace providers
