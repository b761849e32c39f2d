/*
 * Presents the parameter tables as the simulated device's settings, with their ranges and factory
 * defaults. The list is built and sorted by dump position on first use, then shared by allSettings
 * and findSetting.
 */
#include "sim/device/settings.h"

#include <algorithm>

#include "models/parameter/setting_table.h"

namespace sim {
namespace {

// The setting table's rows as the device keeps them: in the order of its dump (the
// actions of the moment, which it does not store, last).
std::vector<SettingInfo> makeSettings() {
  std::vector<SettingInfo> settings;
  for (const parameter::SettingDefinition& s : parameter::settingTable()) {
    // The last field is true when either model has a dump offset for the setting.
    settings.push_back({s.type, s.channels, s.min, s.max, s.factoryDefault, !s.onMirel,
                        parameter::dumpOffset(s, midi::DeviceType::mirelMax).has_value() ||
                            parameter::dumpOffset(s, midi::DeviceType::mirel).has_value()});
  }
  // The mirelMax offset wins over the mirel one; a setting with neither gets 65536 and so sorts
  // behind smaller offsets.
  const auto place = [](const SettingInfo& info) {
    const auto* s = parameter::findSettingDefinition(info.type);
    const auto offset = parameter::dumpOffset(*s, midi::DeviceType::mirelMax);
    return offset ? *offset : parameter::dumpOffset(*s, midi::DeviceType::mirel).value_or(1 << 16);
  };
  // Stable, so settings with equal places keep their table order.
  std::stable_sort(settings.begin(), settings.end(),
                   [&](const SettingInfo& a, const SettingInfo& b) { return place(a) < place(b); });
  return settings;
}

}  // namespace

std::span<const SettingInfo> allSettings() {
  static const std::vector<SettingInfo> settings = makeSettings();
  return settings;
}

std::optional<SettingInfo> findSetting(parameter::ParameterType type, midi::DeviceType model) {
  const parameter::SettingDefinition* setting = parameter::findSettingDefinition(type);
  if (!setting || !parameter::settingOnModel(*setting, model)) return std::nullopt;
  for (const auto& info : allSettings())
    if (info.type == type) return info;
  return std::nullopt;
}

EfxParamRange efxParamRange(int position) {
  // The position is not checked and must be a valid index into the table.
  const auto& param = parameter::efxParamTable()[static_cast<std::size_t>(position)];
  return {param.min, param.max, param.factoryDefault};
}

std::vector<int> defaultMidiCcNumbers(midi::DeviceType model) {
  std::vector<int> numbers;
  // Skipping 32 and 96 to 101 leaves at most 112 of the numbers 1 to 119, even if the model asks
  // for more.
  for (int n = 1; n < 120 && static_cast<int>(numbers.size()) < model.midiCcNumberCount(); ++n) {
    if (n == 32 || (n >= 96 && n <= 101)) continue;
    numbers.push_back(n);
  }
  return numbers;
}

int defaultAuxPrePost(int bus) { return bus < 2 ? 0 : 1; }

}  // namespace sim
