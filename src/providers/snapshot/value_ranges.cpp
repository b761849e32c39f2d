/*
 * Looks up the lowest and highest value of a parameter in the setting and effect tables, so the
 * limits are kept in one place.
 */
#include "providers/snapshot/value_ranges.h"

#include "models/parameter/setting_table.h"

namespace providers {

std::optional<ValueRange> settingRange(parameter::ParameterType type) {
  const parameter::SettingDefinition* setting = parameter::findSettingDefinition(type);
  if (!setting || !setting->inSnapshot) return std::nullopt;
  return ValueRange{setting->min, setting->max};
}

ValueRange channelSettingRange(parameter::ChannelSetting setting) {
  const parameter::SettingDefinition* row = parameter::findSettingDefinition(setting.parameterType());
  // Without a table row the range shrinks to 0 alone.
  return row ? ValueRange{row->min, row->max} : ValueRange{0, 0};
}

ValueRange efxParamRange(int position) {
  // Checked before indexing; a position outside the table also gets 0 to 0.
  if (position < 0 || position >= parameter::kEfxParamCount) return {0, 0};
  const auto& param = parameter::efxParamTable()[static_cast<std::size_t>(position)];
  return {param.min, param.max};
}

}  // namespace providers
