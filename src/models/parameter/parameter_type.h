/*
 * Defines the parameter types as a table fixed at compile time, and three smaller tables that pick
 * out the types allowed for one kind of operation. The classes pass themselves to
 * code_table::Enumeration, supply kTypeName and kRows, and obtain their constants by row name
 * through named(). The rows of CommonSetting, ChannelSetting and CommonCommand are ParameterType
 * constants, so converting back to a ParameterType just returns the row. This makes the order of
 * the file matter: the ParameterType constants must be defined before the tables that use them.
 * DialogYesNoOption stands apart, with codes of its own.
 */
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "code_table/code_table.h"

namespace parameter {

// Every kind of parameter change, in protocol order. Each value carries its code byte:
// its position, except errorRes (0x40), which only occurs in acknowledgements and
// means the device rejected the request. toString() ("ParameterType.<name>") is also
// the key of the settings table.
class ParameterType : public code_table::Enumeration<ParameterType> {
 public:
  // Forms the part before the dot in toString(), and so in the settings keys; with another text
  // here, values stored under the old keys would no longer be found.
  static constexpr std::string_view kTypeName = "ParameterType";
  // The rows run without a gap from 0x00 to 0x1C, which makes 29, and errorRes is the 30th: its
  // index is 29 but its code is 64, so an index must not be used as a code. Codes travel as a
  // single data byte of a SysEx message and therefore have to stay below 0x80. Renaming a row
  // changes its settings key. A new type needs a row, a larger array size, a declaration and a
  // definition below. The outer pair of braces is needed because the rows are themselves braced
  // lists.
  static constexpr std::array<code_table::Row, 30> kRows{{
      {"dateTime", 0x00},
      {"batteryType", 0x01},
      {"autoPowerOff", 0x02},
      {"mixerControlViaMidi", 0x03},
      {"recorderMode", 0x04},
      {"soundPadAssignFileName", 0x05},
      {"soundPadPlayMode", 0x06},
      {"soundPadLevel", 0x07},
      {"soundPadPlayBtn", 0x08},
      {"sdCardReaderMode", 0x09},
      {"factoryReset", 0x0A},
      {"keepAlive", 0x0B},
      {"midiOutMode", 0x0C},
      {"midiChannel", 0x0D},
      {"midiCCNumber", 0x0E},
      {"soundPadMidiNote", 0x0F},
      {"error", 0x10},
      {"appVersion", 0x11},
      {"dialogYesNo", 0x12},
      {"efxParam", 0x13},
      {"auxPrePost", 0x14},
      {"usbMixMinus", 0x15},
      {"midiClockSyncSource", 0x16},
      {"midiClockSyncEnable", 0x17},
      {"usbAudioIFMode", 0x18},
      {"monitorPoint", 0x19},
      {"subOutPoint", 0x1A},
      {"sdCardQuickTest", 0x1B},
      {"sdCardFullTest", 0x1C},
      {"errorRes", 0x40},
  }};

  // Declared const here and made constexpr at the definition, since a class is still incomplete
  // inside its own body and cannot hold an initialized constant of its own type.
  static const ParameterType dateTime;
  static const ParameterType batteryType;
  static const ParameterType autoPowerOff;
  static const ParameterType mixerControlViaMidi;
  static const ParameterType recorderMode;
  static const ParameterType soundPadAssignFileName;
  static const ParameterType soundPadPlayMode;
  static const ParameterType soundPadLevel;
  static const ParameterType soundPadPlayBtn;
  static const ParameterType sdCardReaderMode;
  static const ParameterType factoryReset;
  static const ParameterType keepAlive;
  static const ParameterType midiOutMode;
  static const ParameterType midiChannel;
  static const ParameterType midiCCNumber;
  static const ParameterType soundPadMidiNote;
  // Not to be confused with errorRes: this type arrives as a parameter change whose value is an
  // error or question code, which DeviceErrorService passes on to the user.
  static const ParameterType error;
  static const ParameterType appVersion;
  static const ParameterType dialogYesNo;
  static const ParameterType efxParam;
  static const ParameterType auxPrePost;
  static const ParameterType usbMixMinus;
  static const ParameterType midiClockSyncSource;
  static const ParameterType midiClockSyncEnable;
  static const ParameterType usbAudioIFMode;
  static const ParameterType monitorPoint;
  static const ParameterType subOutPoint;
  static const ParameterType sdCardQuickTest;
  static const ParameterType sdCardFullTest;
  // Arrives as the type code of a Respondence, in the place where an accepted request has its own
  // type.
  static const ParameterType errorRes;
};

// These definitions follow the class because its type is complete only from here on. Being
// constexpr, they can serve as rows in the constexpr tables further down, so they must stay above
// CommonSetting, ChannelSetting and CommonCommand. Being inline, they may appear in several source
// files that include this header. The string has to match a row name in kRows exactly, including
// case.
inline constexpr ParameterType ParameterType::dateTime = named("dateTime");
inline constexpr ParameterType ParameterType::batteryType = named("batteryType");
inline constexpr ParameterType ParameterType::autoPowerOff = named("autoPowerOff");
inline constexpr ParameterType ParameterType::mixerControlViaMidi = named("mixerControlViaMidi");
inline constexpr ParameterType ParameterType::recorderMode = named("recorderMode");
inline constexpr ParameterType ParameterType::soundPadAssignFileName = named("soundPadAssignFileName");
inline constexpr ParameterType ParameterType::soundPadPlayMode = named("soundPadPlayMode");
inline constexpr ParameterType ParameterType::soundPadLevel = named("soundPadLevel");
inline constexpr ParameterType ParameterType::soundPadPlayBtn = named("soundPadPlayBtn");
inline constexpr ParameterType ParameterType::sdCardReaderMode = named("sdCardReaderMode");
inline constexpr ParameterType ParameterType::factoryReset = named("factoryReset");
inline constexpr ParameterType ParameterType::keepAlive = named("keepAlive");
inline constexpr ParameterType ParameterType::midiOutMode = named("midiOutMode");
inline constexpr ParameterType ParameterType::midiChannel = named("midiChannel");
inline constexpr ParameterType ParameterType::midiCCNumber = named("midiCCNumber");
inline constexpr ParameterType ParameterType::soundPadMidiNote = named("soundPadMidiNote");
inline constexpr ParameterType ParameterType::error = named("error");
inline constexpr ParameterType ParameterType::appVersion = named("appVersion");
inline constexpr ParameterType ParameterType::dialogYesNo = named("dialogYesNo");
inline constexpr ParameterType ParameterType::efxParam = named("efxParam");
inline constexpr ParameterType ParameterType::auxPrePost = named("auxPrePost");
inline constexpr ParameterType ParameterType::usbMixMinus = named("usbMixMinus");
inline constexpr ParameterType ParameterType::midiClockSyncSource = named("midiClockSyncSource");
inline constexpr ParameterType ParameterType::midiClockSyncEnable = named("midiClockSyncEnable");
inline constexpr ParameterType ParameterType::usbAudioIFMode = named("usbAudioIFMode");
inline constexpr ParameterType ParameterType::monitorPoint = named("monitorPoint");
inline constexpr ParameterType ParameterType::subOutPoint = named("subOutPoint");
inline constexpr ParameterType ParameterType::sdCardQuickTest = named("sdCardQuickTest");
inline constexpr ParameterType ParameterType::sdCardFullTest = named("sdCardFullTest");
inline constexpr ParameterType ParameterType::errorRes = named("errorRes");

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

// Follows the same pattern as the ParameterType constants: declared in the class, defined once its
// type is complete.
inline constexpr DialogYesNoOption DialogYesNoOption::no = named("no");
inline constexpr DialogYesNoOption DialogYesNoOption::yes = named("yes");
inline constexpr DialogYesNoOption DialogYesNoOption::others = named("others");

// The one-byte settings the settings services change by name; each names the
// parameter type of the same name. (recorderMode and sdCardReaderMode are changed by
// their own services and are not here.) from() looks up by the parameter type's code.
class CommonSetting : public code_table::Enumeration<CommonSetting> {
 public:
  static constexpr std::string_view kTypeName = "CommonSetting";
  // Rows are ParameterType constants rather than name and code pairs, so name and code are written
  // down once, in ParameterType::kRows. Positions here differ from the codes: midiOutMode stands
  // at index 3 but has code 0x0C. The list shares no type with ChannelSetting or CommonCommand;
  // midiClockSyncSource belongs here, while midiClockSyncEnable takes a channel and is listed
  // there.
  static constexpr std::array<ParameterType, 12> kRows{
      ParameterType::batteryType,
      ParameterType::autoPowerOff,
      ParameterType::mixerControlViaMidi,
      ParameterType::midiOutMode,
      ParameterType::midiChannel,
      ParameterType::usbMixMinus,
      ParameterType::midiClockSyncSource,
      ParameterType::usbAudioIFMode,
      ParameterType::monitorPoint,
      ParameterType::subOutPoint,
      ParameterType::sdCardQuickTest,
      ParameterType::sdCardFullTest,
  };

  // The constants have the same names as those of ParameterType but are a different type, so a
  // function taking a CommonSetting cannot be handed, say, ParameterType::errorRes by its
  // constant.
  static const CommonSetting batteryType;
  static const CommonSetting autoPowerOff;
  static const CommonSetting mixerControlViaMidi;
  static const CommonSetting midiOutMode;
  static const CommonSetting midiChannel;
  static const CommonSetting usbMixMinus;
  static const CommonSetting midiClockSyncSource;
  static const CommonSetting usbAudioIFMode;
  static const CommonSetting monitorPoint;
  static const CommonSetting subOutPoint;
  static const CommonSetting sdCardQuickTest;
  static const CommonSetting sdCardFullTest;

  // The row is itself the ParameterType, so no lookup or failure case is involved:
  // CommonSetting::midiChannel gives ParameterType::midiChannel with code 0x0D.
  constexpr ParameterType parameterType() const { return row(); }
};

// The name searched for is that of the ParameterType in the row, so renaming a parameter type
// means changing the string here as well as in its own definition.
inline constexpr CommonSetting CommonSetting::batteryType = named("batteryType");
inline constexpr CommonSetting CommonSetting::autoPowerOff = named("autoPowerOff");
inline constexpr CommonSetting CommonSetting::mixerControlViaMidi = named("mixerControlViaMidi");
inline constexpr CommonSetting CommonSetting::midiOutMode = named("midiOutMode");
inline constexpr CommonSetting CommonSetting::midiChannel = named("midiChannel");
inline constexpr CommonSetting CommonSetting::usbMixMinus = named("usbMixMinus");
inline constexpr CommonSetting CommonSetting::midiClockSyncSource = named("midiClockSyncSource");
inline constexpr CommonSetting CommonSetting::usbAudioIFMode = named("usbAudioIFMode");
inline constexpr CommonSetting CommonSetting::monitorPoint = named("monitorPoint");
inline constexpr CommonSetting CommonSetting::subOutPoint = named("subOutPoint");
inline constexpr CommonSetting CommonSetting::sdCardQuickTest = named("sdCardQuickTest");
inline constexpr CommonSetting CommonSetting::sdCardFullTest = named("sdCardFullTest");

// The per-channel settings; the channel is the pad number 0 to 3 for the sound pad
// settings and 0 to 3 for midiClockSyncEnable.
class ChannelSetting : public code_table::Enumeration<ChannelSetting> {
 public:
  static constexpr std::string_view kTypeName = "ChannelSetting";
  // Settings that exist once per channel, so a value is identified by type and channel together.
  // For these, getGlobalSettingKey() needs the channel argument; without it, the channels of one
  // setting would share a single key.
  static constexpr std::array<ParameterType, 4> kRows{
      ParameterType::soundPadPlayMode,
      ParameterType::soundPadLevel,
      ParameterType::soundPadPlayBtn,
      ParameterType::midiClockSyncEnable,
  };

  static const ChannelSetting soundPadPlayMode;
  static const ChannelSetting soundPadLevel;
  static const ChannelSetting soundPadPlayBtn;
  static const ChannelSetting midiClockSyncEnable;

  // Gives the type without its channel, which the caller has to carry separately.
  constexpr ParameterType parameterType() const { return row(); }
};

// The order of these definitions is free; what matters is that they come after the class and that
// the strings match the row names.
inline constexpr ChannelSetting ChannelSetting::soundPadPlayMode = named("soundPadPlayMode");
inline constexpr ChannelSetting ChannelSetting::soundPadLevel = named("soundPadLevel");
inline constexpr ChannelSetting ChannelSetting::soundPadPlayBtn = named("soundPadPlayBtn");
inline constexpr ChannelSetting ChannelSetting::midiClockSyncEnable = named("midiClockSyncEnable");

// The commands without data.
class CommonCommand : public code_table::Enumeration<CommonCommand> {
 public:
  static constexpr std::string_view kTypeName = "CommonCommand";
  // Both types are absent from CommonSetting and ChannelSetting, so a command cannot be picked
  // there as a setting with a value.
  static constexpr std::array<ParameterType, 2> kRows{
      ParameterType::factoryReset,
      ParameterType::keepAlive,
  };

  static const CommonCommand factoryReset;
  static const CommonCommand keepAlive;

  // Returns the row, as in the two setting classes: keepAlive gives the type with code 0x0B.
  constexpr ParameterType parameterType() const { return row(); }
};

inline constexpr CommonCommand CommonCommand::factoryReset = named("factoryReset");
inline constexpr CommonCommand CommonCommand::keepAlive = named("keepAlive");

namespace ParameterTypeExt {

// The key under which the settings table stores a value: "ParameterType.<name>", and
// for a per-channel setting "Ch<channel>" after it ("ParameterType.soundPadLevelCh2").
std::string getGlobalSettingKey(ParameterType type, std::optional<int> channel = std::nullopt);

}  // namespace ParameterTypeExt

}  // namespace parameter
