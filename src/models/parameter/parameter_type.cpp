/*
 * Builds the text keys of the settings table from a parameter type and an optional channel.
 */
#include "models/parameter/parameter_type.h"

namespace parameter {

namespace ParameterTypeExt {

std::string getGlobalSettingKey(ParameterType type, std::optional<int> channel) {
  std::string key = type.toString();
  // Tests presence, not value, so channel 0 still gets its suffix, "Ch0".
  if (channel) key.append("Ch").append(std::to_string(*channel));
  return key;
}

}  // namespace ParameterTypeExt

}  // namespace parameter
