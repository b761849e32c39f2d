/*
 * Holds the data class methods that need more than a field list, and the functions that forward to
 * whichever class a ParameterData holds.
 */
#include "models/parameter/parameter_data.h"

#include "models/parameter/message_reading.h"

namespace parameter {

midi::Bytes SoundPadAssignFileNameData::build() const {
  midi::Bytes bytes{padNumber_};
  const midi::Bytes block = fileName_.build();
  bytes.insert(bytes.end(), block.begin(), block.end());
  return bytes;
}

int EfxParamData::value() const { return detail::combine7AsInt(valueLow_, valueHigh_); }

midi::Bytes build(const ParameterData& data) {
  // Each class in the variant needs a build(), or this does not compile.
  return std::visit([](const auto& d) { return d.build(); }, data);
}

std::string toString(const ParameterData& data) {
  return std::visit([](const auto& d) { return d.toString(); }, data);
}

}  // namespace parameter
