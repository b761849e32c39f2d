#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "code_table/code_table.h"

namespace parameter {

// How the data bytes of a parameter change are laid out: one data class each
// (parameter_data.h), none for the types that carry no data of their own.
enum class DataLayout {
  none,
  dateTime,
  commonSetting,
  channelSetting,
  commonCommand,
  soundPadAssignFileName,
  midiCcNumber,
  soundPadMidiNote,
  efxParam,
  auxPrePost,
  dialogYesNo,
};

// What the editor does with a change of a type when the device sends it.
enum class Received { parsed, ignored };

// The subset that names a parameter type for the services (CommonSetting, …), if any.
enum class ParameterGroup { none, commonSetting, channelSetting, commonCommand };

// One row of the parameter type table (parameter_types.def).
struct ParameterTypeRow {
  std::string_view name;
  int code;
  DataLayout data;
  Received received;
  ParameterGroup group;
};

// Every kind of parameter change, in protocol order (parameter_types.def). Each value
// carries its code byte: its position, except errorRes (0x40), which only occurs in
// acknowledgements and means the device rejected the request. toString()
// ("ParameterType.<name>") is also the key of the settings table.
class ParameterType : public code_table::Enumeration<ParameterType> {
 public:
  static constexpr std::string_view kTypeName = "ParameterType";
  static constexpr std::array kRows{
#define MIREL_PARAMETER_TYPE(name, code, data, received, group) \
  ParameterTypeRow{#name, code, DataLayout::data, Received::received, ParameterGroup::group},
#include "models/parameter/parameter_types.def"
#undef MIREL_PARAMETER_TYPE
  };

#define MIREL_PARAMETER_TYPE(name, code, data, received, group) static const ParameterType name;
#include "models/parameter/parameter_types.def"
#undef MIREL_PARAMETER_TYPE

  // The layout of the type's data bytes.
  constexpr DataLayout dataLayout() const { return row().data; }
  // Whether a change of this type from the device is parsed; false: ignored on purpose.
  constexpr bool parsedWhenReceived() const { return row().received == Received::parsed; }
  constexpr ParameterGroup group() const { return row().group; }
};

#define MIREL_PARAMETER_TYPE(name, code, data, received, group) \
  inline constexpr ParameterType ParameterType::name = named(#name);
#include "models/parameter/parameter_types.def"
#undef MIREL_PARAMETER_TYPE

// The answer options of the device's yes/no questions.
class DialogYesNoOption : public code_table::Enumeration<DialogYesNoOption> {
 public:
  static constexpr std::string_view kTypeName = "DialogYesNoOption";
  // Here the code equals the position, 0 to 2. The names are looked up by the definitions below,
  // so a renamed row needs the same change there.
  static constexpr std::array<code_table::Row, 3> kRows{{
      {"no", 0},
      {"yes", 1},
      {"others", 2},
  }};

  static const DialogYesNoOption no;
  static const DialogYesNoOption yes;
  static const DialogYesNoOption others;
};

inline constexpr DialogYesNoOption DialogYesNoOption::no = named("no");
inline constexpr DialogYesNoOption DialogYesNoOption::yes = named("yes");
inline constexpr DialogYesNoOption DialogYesNoOption::others = named("others");

// The subsets through which the services name parameter types: each value names the
// parameter type of the same name, and from() looks up by that type's code. Their rows
// are the types whose group column in parameter_types.def names the subset;
// MIREL_PARAMETER_IN(group, subset, text…) keeps the text only where the two agree.
#define MIREL_PARAMETER_IN(group, subset, ...) MIREL_PARAMETER_IN_PASTED(group, subset, __VA_ARGS__)
#define MIREL_PARAMETER_IN_PASTED(group, subset, ...) MIREL_PARAMETER_IN_##group##_##subset(__VA_ARGS__)
#define MIREL_PARAMETER_IN_none_commonSetting(...)
#define MIREL_PARAMETER_IN_none_channelSetting(...)
#define MIREL_PARAMETER_IN_none_commonCommand(...)
#define MIREL_PARAMETER_IN_commonSetting_commonSetting(...) __VA_ARGS__
#define MIREL_PARAMETER_IN_commonSetting_channelSetting(...)
#define MIREL_PARAMETER_IN_commonSetting_commonCommand(...)
#define MIREL_PARAMETER_IN_channelSetting_commonSetting(...)
#define MIREL_PARAMETER_IN_channelSetting_channelSetting(...) __VA_ARGS__
#define MIREL_PARAMETER_IN_channelSetting_commonCommand(...)
#define MIREL_PARAMETER_IN_commonCommand_commonSetting(...)
#define MIREL_PARAMETER_IN_commonCommand_channelSetting(...)
#define MIREL_PARAMETER_IN_commonCommand_commonCommand(...) __VA_ARGS__

// The one-byte settings the settings services change by name. (recorderMode and
// sdCardReaderMode are changed by their own services and are not here.)
#define MIREL_SUBSET CommonSetting
#define MIREL_SUBSET_GROUP commonSetting
#include "models/parameter/parameter_subset.inc"

// The per-channel settings; the channel is the pad number 0 to 3 for the sound pad
// settings and 0 to 3 for midiClockSyncEnable.
#define MIREL_SUBSET ChannelSetting
#define MIREL_SUBSET_GROUP channelSetting
#include "models/parameter/parameter_subset.inc"

// The commands without data.
#define MIREL_SUBSET CommonCommand
#define MIREL_SUBSET_GROUP commonCommand
#include "models/parameter/parameter_subset.inc"

namespace ParameterTypeExt {

// The key under which the settings table stores a value: "ParameterType.<name>", and
// for a per-channel setting "Ch<channel>" after it ("ParameterType.soundPadLevelCh2").
std::string getGlobalSettingKey(ParameterType type, std::optional<int> channel = std::nullopt);

}  // namespace ParameterTypeExt

}  // namespace parameter
