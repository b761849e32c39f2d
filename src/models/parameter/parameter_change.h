#pragma once

#include <optional>
#include <string>
#include <utility>

#include "models/midi/message.h"
#include "models/parameter/parameter_data.h"
#include "models/parameter/parameter_type.h"

namespace parameter {

// One setting changed or one command: F0 52 00 00 31 <type code> <data…> F7. Sent by
// the editor for each edit, sent by the device when its own controls change a setting
// or it reports an error.
class ParameterChange {
 public:
  ParameterChange(ParameterType parameterType, ParameterData data)
      : parameterType_(parameterType), data_(std::move(data)) {}

  // The change of a one-byte setting.
  static ParameterChange commonSetting(CommonSetting setting, int value) {
    return ParameterChange(setting.parameterType(), CommonSettingData(value));
  }
  // The change of a per-channel setting.
  static ParameterChange channelSetting(ChannelSetting setting, int channel, int value) {
    return ParameterChange(setting.parameterType(), ChannelSettingData(channel, value));
  }
  // A command.
  static ParameterChange commonCommand(CommonCommand command) {
    return ParameterChange(command.parameterType(), CommonCommandData());
  }

  ParameterType parameterType() const { return parameterType_; }
  const ParameterData& data() const { return data_; }

  std::string toString() const { return "ParameterChange"; }
  bool operator==(const ParameterChange&) const = default;

 private:
  ParameterType parameterType_;
  ParameterData data_;
};

// F0 52 00 00 31 <type code> <data.build()…> F7. Nothing is checked: the data class
// need not be the one the type expects.
midi::Message buildParameterChange(const ParameterChange& change);

// The change, or none when the message is not a parameter change, names an unknown
// type or one the device never sends (appVersion, dialogYesNo, errorRes), or its data
// do not fit the type's layout. Surplus bytes after one-byte, per-channel and date
// data are ignored; the fixed-size layouts (MIDI note, effect parameter, aux send
// point) must match exactly; a MIDI CC table must have 66 or 94 entries.
std::optional<ParameterChange> parseParameterChange(const midi::Message& message);

}  // namespace parameter
