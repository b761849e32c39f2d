/*
 * Derives the list of settings a snapshot holds from the setting table, and maps effect positions
 * and models to the names that users and files see.
 */
#include "providers/snapshot/snapshot.h"

#include "models/parameter/setting_table.h"

namespace providers {
namespace {

std::vector<SnapshotSetting> makeSnapshotSettings() {
  std::vector<SnapshotSetting> settings;
  for (const parameter::SettingDefinition& setting : parameter::settingTable()) {
    if (!setting.inSnapshot) continue;
    // The table says what the Mirel has; the snapshot list needs the opposite, so the flag is
    // negated.
    settings.push_back({setting.type, setting.type.name(), setting.label, !setting.onMirel});
  }
  return settings;
}

}  // namespace

std::span<const SnapshotSetting> snapshotSettings() {
  // Built on the first call and kept until the program ends, so the returned span stays valid.
  static const std::vector<SnapshotSetting> settings = makeSnapshotSettings();
  return settings;
}

std::string_view efxParamLabel(int position) {
  if (position < 0 || position >= kSnapshotEfxParamCount) return "Effect parameter";
  return parameter::efxParamTable()[static_cast<std::size_t>(position)].label;
}

std::string_view modelName(midi::DeviceType model) {
  return model == midi::DeviceType::mirelMax ? "MirelMax" : "Mirel";
}

std::optional<midi::DeviceType> modelNamed(std::string_view name) {
  if (name == "Mirel") return midi::DeviceType::mirel;
  if (name == "MirelMax") return midi::DeviceType::mirelMax;
  return std::nullopt;
}

}  // namespace providers
