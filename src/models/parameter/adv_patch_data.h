#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "code_table/code_table.h"
#include "models/midi/file_name.h"
#include "models/midi/message.h"

namespace parameter {

// The kinds of advanced patch data: everything beyond one parameter and one value
// (sound pad file lists and names, pad states, SD card events and tests, the
// editor's version). The code byte of each value is its position.
class AdvPatchDataType : public code_table::Enumeration<AdvPatchDataType> {
 public:
  static constexpr std::string_view kTypeName = "AdvPatchDataType";
  static constexpr std::array<code_table::Row, 14> kRows{{
      {"fileNum", 0x00},
      {"fileName", 0x01},
      {"assignFileName", 0x02},
      {"soundPadState", 0x03},
      {"midiCCNumberDefault", 0x04},
      {"appVersion", 0x05},
      {"sdInsertedState", 0x06},
      {"efxParam", 0x07},
      {"auxPrePost", 0x08},
      {"sdQuickTestProgress", 0x09},
      {"sdQuickTestResult", 0x0A},
      {"sdFullTestTime", 0x0B},
      {"sdFullTestProgress", 0x0C},
      {"sdFullTestResult", 0x0D},
  }};

  static const AdvPatchDataType fileNum;
  static const AdvPatchDataType fileName;
  static const AdvPatchDataType assignFileName;
  static const AdvPatchDataType soundPadState;
  static const AdvPatchDataType midiCCNumberDefault;
  static const AdvPatchDataType appVersion;
  static const AdvPatchDataType sdInsertedState;
  static const AdvPatchDataType efxParam;
  static const AdvPatchDataType auxPrePost;
  static const AdvPatchDataType sdQuickTestProgress;
  static const AdvPatchDataType sdQuickTestResult;
  static const AdvPatchDataType sdFullTestTime;
  static const AdvPatchDataType sdFullTestProgress;
  static const AdvPatchDataType sdFullTestResult;
};

inline constexpr AdvPatchDataType AdvPatchDataType::fileNum = named("fileNum");
inline constexpr AdvPatchDataType AdvPatchDataType::fileName = named("fileName");
inline constexpr AdvPatchDataType AdvPatchDataType::assignFileName = named("assignFileName");
inline constexpr AdvPatchDataType AdvPatchDataType::soundPadState = named("soundPadState");
inline constexpr AdvPatchDataType AdvPatchDataType::midiCCNumberDefault = named("midiCCNumberDefault");
inline constexpr AdvPatchDataType AdvPatchDataType::appVersion = named("appVersion");
inline constexpr AdvPatchDataType AdvPatchDataType::sdInsertedState = named("sdInsertedState");
inline constexpr AdvPatchDataType AdvPatchDataType::efxParam = named("efxParam");
inline constexpr AdvPatchDataType AdvPatchDataType::auxPrePost = named("auxPrePost");
inline constexpr AdvPatchDataType AdvPatchDataType::sdQuickTestProgress = named("sdQuickTestProgress");
inline constexpr AdvPatchDataType AdvPatchDataType::sdQuickTestResult = named("sdQuickTestResult");
inline constexpr AdvPatchDataType AdvPatchDataType::sdFullTestTime = named("sdFullTestTime");
inline constexpr AdvPatchDataType AdvPatchDataType::sdFullTestProgress = named("sdFullTestProgress");
inline constexpr AdvPatchDataType AdvPatchDataType::sdFullTestResult = named("sdFullTestResult");

// The records the device's dumps carry. Immutable values compared by all fields;
// values are raw bytes as sent. FileNumData, FileNameData and SoundPadStateData
// concern one sound pad (see soundPadNumber()).

// How many files a pad can play; the count travels high part first.
class FileNumData {
 public:
  FileNumData(int padNumber, int countHigh, int countLow)
      : padNumber_(padNumber), countHigh_(countHigh), countLow_(countLow) {}
  int padNumber() const { return padNumber_; }
  int countHigh() const { return countHigh_; }
  int countLow() const { return countLow_; }
  // countLow + 128 × countHigh.
  int fileNum() const;
  std::string toString() const { return "FileNumData"; }
  bool operator==(const FileNumData&) const = default;

 private:
  int padNumber_;
  int countHigh_;
  int countLow_;
};

// One file of a pad's list (fileName dumps) or the file assigned to it (assignFileName).
class FileNameData {
 public:
  FileNameData(int padNumber, midi::FileName fileName)
      : padNumber_(padNumber), fileName_(std::move(fileName)) {}
  int padNumber() const { return padNumber_; }
  const midi::FileName& fileName() const { return fileName_; }
  std::string toString() const { return "FileNameData"; }
  bool operator==(const FileNameData&) const = default;

 private:
  int padNumber_;
  midi::FileName fileName_;
};

// A pad started or stopped playing (state: stop 0, play 1).
class SoundPadStateData {
 public:
  SoundPadStateData(int padNumber, int state) : padNumber_(padNumber), state_(state) {}
  int padNumber() const { return padNumber_; }
  int state() const { return state_; }
  std::string toString() const { return "SoundPadStateData"; }
  bool operator==(const SoundPadStateData&) const = default;

 private:
  int padNumber_;
  int state_;
};

// The default MIDI CC number table (66 or 94 entries).
class MidiCCNumberDefaultData {
 public:
  explicit MidiCCNumberDefaultData(std::vector<int> numbers) : numbers_(std::move(numbers)) {}
  const std::vector<int>& numbers() const { return numbers_; }
  std::string toString() const { return "MidiCCNumberDefaultData"; }
  bool operator==(const MidiCCNumberDefaultData&) const = default;

 private:
  std::vector<int> numbers_;
};

// An SD card was inserted or removed; the state value itself carries no meaning here.
class SdInsertedStateData {
 public:
  explicit SdInsertedStateData(int state) : state_(state) {}
  int state() const { return state_; }
  std::string toString() const { return "SdInsertedStateData"; }
  bool operator==(const SdInsertedStateData&) const = default;

 private:
  int state_;
};

// An effect parameter changed on the device; the value travels low part first.
class AdvEfxParamData {
 public:
  AdvEfxParamData(int efxNumber, int paramNumber, int valueLow, int valueHigh)
      : efxNumber_(efxNumber), paramNumber_(paramNumber), valueLow_(valueLow), valueHigh_(valueHigh) {}
  int efxNumber() const { return efxNumber_; }
  int paramNumber() const { return paramNumber_; }
  int valueLow() const { return valueLow_; }
  int valueHigh() const { return valueHigh_; }
  // valueLow + 128 × valueHigh.
  int paramValue() const;
  std::string toString() const { return "AdvEfxParamData"; }
  bool operator==(const AdvEfxParamData&) const = default;

 private:
  int efxNumber_;
  int paramNumber_;
  int valueLow_;
  int valueHigh_;
};

// An aux send point changed on the device (state: pre 0, post 1).
class AdvAuxPrePostData {
 public:
  AdvAuxPrePostData(int channel, int bus, int state) : channel_(channel), bus_(bus), state_(state) {}
  int channel() const { return channel_; }
  int bus() const { return bus_; }
  int state() const { return state_; }
  std::string toString() const { return "AdvAuxPrePostData"; }
  bool operator==(const AdvAuxPrePostData&) const = default;

 private:
  int channel_;
  int bus_;
  int state_;
};

// Progress of an SD card test; average and max are absent when the device sends
// fewer than 3 bytes.
class AdvSdCardTestProgressData {
 public:
  AdvSdCardTestProgressData(int value, std::optional<int> average, std::optional<int> max)
      : value_(value), average_(average), max_(max) {}
  int value() const { return value_; }
  std::optional<int> average() const { return average_; }
  std::optional<int> max() const { return max_; }
  std::string toString() const { return "AdvSdCardTestProgressData"; }
  bool operator==(const AdvSdCardTestProgressData&) const = default;

 private:
  int value_;
  std::optional<int> average_;
  std::optional<int> max_;
};

// The outcome of an SD card test: 1 passed, anything else failed.
class AdvSdCardTestResultData {
 public:
  explicit AdvSdCardTestResultData(int result) : result_(result) {}
  int result() const { return result_; }
  std::string toString() const { return "AdvSdCardTestResultData"; }
  bool operator==(const AdvSdCardTestResultData&) const = default;

 private:
  int result_;
};

// The estimated duration of a full SD card test.
class AdvSdCardTestTimeData {
 public:
  AdvSdCardTestTimeData(int hours, int minutes) : hours_(hours), minutes_(minutes) {}
  int hours() const { return hours_; }
  int minutes() const { return minutes_; }
  std::string toString() const { return "AdvSdCardTestTimeData"; }
  bool operator==(const AdvSdCardTestTimeData&) const = default;

 private:
  int hours_;
  int minutes_;
};

using AdvPatchData =
    std::variant<FileNumData, FileNameData, SoundPadStateData, MidiCCNumberDefaultData,
                 SdInsertedStateData, AdvEfxParamData, AdvAuxPrePostData,
                 AdvSdCardTestProgressData, AdvSdCardTestResultData, AdvSdCardTestTimeData>;

// The pad number of the records that concern one pad (FileNumData, FileNameData,
// SoundPadStateData); none for the others.
std::optional<int> soundPadNumber(const AdvPatchData& data);
// The class name of whichever record `data` holds.
std::string toString(const AdvPatchData& data);

// One dump from the device: F0 52 00 00 45 <type code> <data…> F7.
class AdvPatchDataDump {
 public:
  AdvPatchDataDump(AdvPatchDataType type, AdvPatchData data) : type_(type), data_(std::move(data)) {}
  AdvPatchDataType type() const { return type_; }
  const AdvPatchData& data() const { return data_; }
  std::string toString() const { return "AdvPatchDataDump"; }
  bool operator==(const AdvPatchDataDump&) const = default;

 private:
  AdvPatchDataType type_;
  AdvPatchData data_;
};

// Requests (F0 52 00 00 46 <type code> <request data…> F7). Values are not checked.
// F0 52 00 00 46 00 <pad> F7: how many files pad `padNumber` has.
midi::Message buildAdvPatchDataDumpReqFileNum(int padNumber);
// F0 52 00 00 46 01 <pad> <indexHigh> <indexLow> F7: one file of the pad's list; the
// index (0 to fileNum − 1) is split high part (bits 7–13) first.
midi::Message buildAdvPatchDataDumpReqFileName(int padNumber, int indexHigh, int indexLow);
// F0 52 00 00 46 02 <pad> F7: the file assigned to the pad.
midi::Message buildAdvPatchDataDumpReqAssignFileName(int padNumber);
// F0 52 00 00 46 04 F7: the default MIDI CC number table.
midi::Message buildAdvPatchDataDumpReqMidiCCNumberDefault();

// The editor's version report F0 52 00 00 45 05 followed by each number's bits 0–6
// and bits 7–13 (higher bits dropped), then F7: 15 bytes. Acknowledged with the
// Respondence of ParameterType::appVersion, rejected with errorRes.
midi::Message buildAdvPatchDataDumpAppVersion(int major, int minor, int patch, int build);

// The device's dump, or none when it is too short (no data byte), names no known type
// or appVersion, or its data do not fit the type's layout. Surplus bytes are ignored.
std::optional<AdvPatchDataDump> parseAdvPatchDataDump(const midi::Message& message);

// The type the device asks for with a request of its own (F0 52 00 00 46 05 F7 asks
// for the editor's version), or none. Surplus bytes are allowed.
std::optional<AdvPatchDataType> parseAdvPatchDataDumpReq(const midi::Message& message);

}  // namespace parameter
