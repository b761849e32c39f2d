/*
 * Builds the fixed snapshot that the snapshot tests start from, with the lists sized and the extra
 * fields filled in to suit the model. Expected texts and bytes in those tests rely on these exact
 * values.
 */
#pragma once

#include "providers/snapshot/snapshot.h"

namespace providers::test_samples {

// A snapshot with a value in every field, none of them a factory default.
inline Snapshot sample(midi::DeviceType model) {
  Snapshot s;
  s.model = model;
  s.firmware = model == midi::DeviceType::mirelMax ? "1.00" : "1.11";
  const bool isMax = model == midi::DeviceType::mirelMax;
  int v = 1;
  for (const auto& setting : snapshotSettings()) {
    if (setting.mirelMaxOnly && !isMax) continue;
    // Gives 1, 0, 1, 0 in the order of snapshotSettings(), so a setting inserted there flips the
    // values after it.
    s.settings[std::string(setting.key)] = v++ % 2;
  }
  if (isMax) s.midiClockSyncEnable = {1, 0, 1, 0};
  for (int i = 0; i < model.midiCcNumberCount(); ++i) s.midiCcNumbers.push_back(i < 30 ? i + 1 : 0);
  s.efxParams = {61, 51, 36, 56, 51, 41, 1000, 31, 16383, 0};
  for (int bus = 0; bus < kSnapshotAuxBusCount; ++bus) {
    std::vector<int> row;
    for (int ch = 0; ch < model.channelCount(); ++ch) row.push_back((bus + ch) % 2);
    s.auxPrePost.push_back(row);
  }
  // The quotes and the emoji exercise JSON escaping and UTF-8.
  s.pads = {SnapshotPad{1, 20, 60, "Snare.wav"}, SnapshotPad{2, 59, std::nullopt, "Applause \"live\".wav"},
            SnapshotPad{0, 0, 127, "🥁 Drum Roll.wav"}, SnapshotPad{1, 49, 0, std::nullopt}};
  return s;
}

}  // namespace providers::test_samples
