#pragma once

#include <array>
#include <cstdint>
#include <iosfwd>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace parameter {

// Every kind of parameter change, in protocol order. Each value carries its code byte:
// its position, except errorRes (0x40), which only occurs in acknowledgements and
// means the device rejected the request.
class ParameterType {
  struct Info {
    std::string_view name;
    int code;
  };
  static constexpr std::array<Info, 30> kInfo{{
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

 public:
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
  static const ParameterType errorRes;

  // The value whose code is `code`, or none.
  static constexpr std::optional<ParameterType> from(int code) {
    if (code >= 0 && code <= 0x1C) return ParameterType(static_cast<std::uint8_t>(code));
    if (code == 0x40) return ParameterType(kInfo.size() - 1);
    return std::nullopt;
  }
  // All values in enumeration order.
  static std::span<const ParameterType> values();

  constexpr int code() const { return kInfo[index_].code; }
  constexpr std::string_view name() const { return kInfo[index_].name; }
  constexpr int index() const { return index_; }
  // "ParameterType.<name>": log lines and the keys of the settings table.
  std::string toString() const;

  friend constexpr auto operator<=>(ParameterType, ParameterType) = default;

 private:
  constexpr explicit ParameterType(std::size_t index) : index_(static_cast<std::uint8_t>(index)) {}
  std::uint8_t index_;
};

inline constexpr ParameterType ParameterType::dateTime{0};
inline constexpr ParameterType ParameterType::batteryType{1};
inline constexpr ParameterType ParameterType::autoPowerOff{2};
inline constexpr ParameterType ParameterType::mixerControlViaMidi{3};
inline constexpr ParameterType ParameterType::recorderMode{4};
inline constexpr ParameterType ParameterType::soundPadAssignFileName{5};
inline constexpr ParameterType ParameterType::soundPadPlayMode{6};
inline constexpr ParameterType ParameterType::soundPadLevel{7};
inline constexpr ParameterType ParameterType::soundPadPlayBtn{8};
inline constexpr ParameterType ParameterType::sdCardReaderMode{9};
inline constexpr ParameterType ParameterType::factoryReset{10};
inline constexpr ParameterType ParameterType::keepAlive{11};
inline constexpr ParameterType ParameterType::midiOutMode{12};
inline constexpr ParameterType ParameterType::midiChannel{13};
inline constexpr ParameterType ParameterType::midiCCNumber{14};
inline constexpr ParameterType ParameterType::soundPadMidiNote{15};
inline constexpr ParameterType ParameterType::error{16};
inline constexpr ParameterType ParameterType::appVersion{17};
inline constexpr ParameterType ParameterType::dialogYesNo{18};
inline constexpr ParameterType ParameterType::efxParam{19};
inline constexpr ParameterType ParameterType::auxPrePost{20};
inline constexpr ParameterType ParameterType::usbMixMinus{21};
inline constexpr ParameterType ParameterType::midiClockSyncSource{22};
inline constexpr ParameterType ParameterType::midiClockSyncEnable{23};
inline constexpr ParameterType ParameterType::usbAudioIFMode{24};
inline constexpr ParameterType ParameterType::monitorPoint{25};
inline constexpr ParameterType ParameterType::subOutPoint{26};
inline constexpr ParameterType ParameterType::sdCardQuickTest{27};
inline constexpr ParameterType ParameterType::sdCardFullTest{28};
inline constexpr ParameterType ParameterType::errorRes{29};

std::ostream& operator<<(std::ostream& out, ParameterType type);

// The answer options of the device's yes/no questions.
class DialogYesNoOption {
  static constexpr std::array<std::string_view, 3> kNames{"no", "yes", "others"};

 public:
  static const DialogYesNoOption no;
  static const DialogYesNoOption yes;
  static const DialogYesNoOption others;

  static constexpr std::optional<DialogYesNoOption> from(int code) {
    if (code < 0 || code >= static_cast<int>(kNames.size())) return std::nullopt;
    return DialogYesNoOption(static_cast<std::uint8_t>(code));
  }
  static std::span<const DialogYesNoOption> values();

  constexpr int code() const { return index_; }
  constexpr std::string_view name() const { return kNames[index_]; }
  constexpr int index() const { return index_; }
  std::string toString() const;  // "DialogYesNoOption.<name>"

  friend constexpr auto operator<=>(DialogYesNoOption, DialogYesNoOption) = default;

 private:
  constexpr explicit DialogYesNoOption(std::uint8_t index) : index_(index) {}
  std::uint8_t index_;
};

inline constexpr DialogYesNoOption DialogYesNoOption::no{0};
inline constexpr DialogYesNoOption DialogYesNoOption::yes{1};
inline constexpr DialogYesNoOption DialogYesNoOption::others{2};

std::ostream& operator<<(std::ostream& out, DialogYesNoOption option);

// The one-byte settings the settings services change by name; each names the
// parameter type of the same name. (recorderMode and sdCardReaderMode are changed by
// their own services and are not here.) from() looks up by the parameter type's code.
class CommonSetting {
  static constexpr std::array<ParameterType, 12> kTypes{
      ParameterType::batteryType,    ParameterType::autoPowerOff,
      ParameterType::mixerControlViaMidi, ParameterType::midiOutMode,
      ParameterType::midiChannel,    ParameterType::usbMixMinus,
      ParameterType::midiClockSyncSource, ParameterType::usbAudioIFMode,
      ParameterType::monitorPoint,   ParameterType::subOutPoint,
      ParameterType::sdCardQuickTest, ParameterType::sdCardFullTest};

 public:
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

  static constexpr std::optional<CommonSetting> from(int code) {
    for (std::size_t i = 0; i < kTypes.size(); ++i) {
      if (kTypes[i].code() == code) return CommonSetting(static_cast<std::uint8_t>(i));
    }
    return std::nullopt;
  }
  static std::span<const CommonSetting> values();

  constexpr ParameterType parameterType() const { return kTypes[index_]; }
  constexpr int code() const { return parameterType().code(); }
  constexpr std::string_view name() const { return parameterType().name(); }
  constexpr int index() const { return index_; }
  std::string toString() const;  // "CommonSetting.<name>"

  friend constexpr auto operator<=>(CommonSetting, CommonSetting) = default;

 private:
  constexpr explicit CommonSetting(std::uint8_t index) : index_(index) {}
  std::uint8_t index_;
};

inline constexpr CommonSetting CommonSetting::batteryType{0};
inline constexpr CommonSetting CommonSetting::autoPowerOff{1};
inline constexpr CommonSetting CommonSetting::mixerControlViaMidi{2};
inline constexpr CommonSetting CommonSetting::midiOutMode{3};
inline constexpr CommonSetting CommonSetting::midiChannel{4};
inline constexpr CommonSetting CommonSetting::usbMixMinus{5};
inline constexpr CommonSetting CommonSetting::midiClockSyncSource{6};
inline constexpr CommonSetting CommonSetting::usbAudioIFMode{7};
inline constexpr CommonSetting CommonSetting::monitorPoint{8};
inline constexpr CommonSetting CommonSetting::subOutPoint{9};
inline constexpr CommonSetting CommonSetting::sdCardQuickTest{10};
inline constexpr CommonSetting CommonSetting::sdCardFullTest{11};

std::ostream& operator<<(std::ostream& out, CommonSetting setting);

// The per-channel settings; the channel is the pad number 0 to 3 for the sound pad
// settings and 0 to 3 for midiClockSyncEnable.
class ChannelSetting {
  static constexpr std::array<ParameterType, 4> kTypes{
      ParameterType::soundPadPlayMode, ParameterType::soundPadLevel,
      ParameterType::soundPadPlayBtn, ParameterType::midiClockSyncEnable};

 public:
  static const ChannelSetting soundPadPlayMode;
  static const ChannelSetting soundPadLevel;
  static const ChannelSetting soundPadPlayBtn;
  static const ChannelSetting midiClockSyncEnable;

  static constexpr std::optional<ChannelSetting> from(int code) {
    for (std::size_t i = 0; i < kTypes.size(); ++i) {
      if (kTypes[i].code() == code) return ChannelSetting(static_cast<std::uint8_t>(i));
    }
    return std::nullopt;
  }
  static std::span<const ChannelSetting> values();

  constexpr ParameterType parameterType() const { return kTypes[index_]; }
  constexpr int code() const { return parameterType().code(); }
  constexpr std::string_view name() const { return parameterType().name(); }
  constexpr int index() const { return index_; }
  std::string toString() const;  // "ChannelSetting.<name>"

  friend constexpr auto operator<=>(ChannelSetting, ChannelSetting) = default;

 private:
  constexpr explicit ChannelSetting(std::uint8_t index) : index_(index) {}
  std::uint8_t index_;
};

inline constexpr ChannelSetting ChannelSetting::soundPadPlayMode{0};
inline constexpr ChannelSetting ChannelSetting::soundPadLevel{1};
inline constexpr ChannelSetting ChannelSetting::soundPadPlayBtn{2};
inline constexpr ChannelSetting ChannelSetting::midiClockSyncEnable{3};

std::ostream& operator<<(std::ostream& out, ChannelSetting setting);

// The commands without data.
class CommonCommand {
  static constexpr std::array<ParameterType, 2> kTypes{ParameterType::factoryReset,
                                                       ParameterType::keepAlive};

 public:
  static const CommonCommand factoryReset;
  static const CommonCommand keepAlive;

  static constexpr std::optional<CommonCommand> from(int code) {
    for (std::size_t i = 0; i < kTypes.size(); ++i) {
      if (kTypes[i].code() == code) return CommonCommand(static_cast<std::uint8_t>(i));
    }
    return std::nullopt;
  }
  static std::span<const CommonCommand> values();

  constexpr ParameterType parameterType() const { return kTypes[index_]; }
  constexpr int code() const { return parameterType().code(); }
  constexpr std::string_view name() const { return parameterType().name(); }
  constexpr int index() const { return index_; }
  std::string toString() const;  // "CommonCommand.<name>"

  friend constexpr auto operator<=>(CommonCommand, CommonCommand) = default;

 private:
  constexpr explicit CommonCommand(std::uint8_t index) : index_(index) {}
  std::uint8_t index_;
};

inline constexpr CommonCommand CommonCommand::factoryReset{0};
inline constexpr CommonCommand CommonCommand::keepAlive{1};

std::ostream& operator<<(std::ostream& out, CommonCommand command);

namespace ParameterTypeExt {

// The key under which the settings table stores a value: "ParameterType.<name>", and
// for a per-channel setting "Ch<channel>" after it ("ParameterType.soundPadLevelCh2").
std::string getGlobalSettingKey(ParameterType type, std::optional<int> channel = std::nullopt);

}  // namespace ParameterTypeExt

}  // namespace parameter
