#pragma once

#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "models/midi/file_name.h"
#include "models/midi/message.h"
#include "models/parameter/parameter_type.h"

namespace parameter {

// The data of a parameter change, one class per layout. Each is an immutable value
// compared by all its fields; build() gives the data bytes that follow the parameter
// type code, each field as one byte, unchecked and unmasked.

// One-byte setting (batteryType, midiChannel, …; for `error` the device's error type).
class CommonSettingData {
 public:
  explicit CommonSettingData(int value) : value_(value) {}
  int value() const { return value_; }
  midi::Bytes build() const { return {value_}; }
  std::string toString() const { return "CommonSettingData"; }
  bool operator==(const CommonSettingData&) const = default;

 private:
  int value_;
};

// Per-channel setting; `channel` is the pad number for the sound pad settings.
class ChannelSettingData {
 public:
  ChannelSettingData(int channel, int value) : channel_(channel), value_(value) {}
  int channel() const { return channel_; }
  int value() const { return value_; }
  midi::Bytes build() const { return {channel_, value_}; }
  std::string toString() const { return "ChannelSettingData"; }
  bool operator==(const ChannelSettingData&) const = default;

 private:
  int channel_;
  int value_;
};

// A command without data (factoryReset, keepAlive). All instances are equal.
class CommonCommandData {
 public:
  midi::Bytes build() const { return {}; }
  std::string toString() const { return "CommonCommandData"; }
  bool operator==(const CommonCommandData&) const = default;
};

// The device clock: two-digit year (year mod 100), month 1–12, day 1–31, hour 0–23.
class DateTimeData {
 public:
  DateTimeData(int year, int month, int day, int hour, int minute, int second)
      : year_(year), month_(month), day_(day), hour_(hour), minute_(minute), second_(second) {}
  int year() const { return year_; }
  int month() const { return month_; }
  int day() const { return day_; }
  int hour() const { return hour_; }
  int minute() const { return minute_; }
  int second() const { return second_; }
  midi::Bytes build() const { return {year_, month_, day_, hour_, minute_, second_}; }
  std::string toString() const { return "DateTimeData"; }
  bool operator==(const DateTimeData&) const = default;

 private:
  int year_;
  int month_;
  int day_;
  int hour_;
  int minute_;
  int second_;
};

// The file assigned to a sound pad (FileName::empty() for none).
class SoundPadAssignFileNameData {
 public:
  SoundPadAssignFileNameData(int padNumber, midi::FileName fileName)
      : padNumber_(padNumber), fileName_(std::move(fileName)) {}
  int padNumber() const { return padNumber_; }
  const midi::FileName& fileName() const { return fileName_; }
  // padNumber, then the file name block exactly as FileName::build() gives it.
  midi::Bytes build() const;
  std::string toString() const { return "SoundPadAssignFileNameData"; }
  bool operator==(const SoundPadAssignFileNameData&) const = default;

 private:
  int padNumber_;
  midi::FileName fileName_;
};

// The MIDI CC number table, one CC number per entry (66 entries on a Mirel, 94 on a
// MirelMax).
class MidiCCNumberData {
 public:
  explicit MidiCCNumberData(std::vector<int> numbers) : numbers_(std::move(numbers)) {}
  const std::vector<int>& numbers() const { return numbers_; }
  midi::Bytes build() const { return numbers_; }
  std::string toString() const { return "MidiCCNumberData"; }
  bool operator==(const MidiCCNumberData&) const = default;

 private:
  std::vector<int> numbers_;
};

// A sound pad's MIDI note; notMapped 1 means the pad has no note (midiNote is then 0).
class SoundPadMidiNoteData {
 public:
  SoundPadMidiNoteData(int padNumber, int midiNote, int notMapped)
      : padNumber_(padNumber), midiNote_(midiNote), notMapped_(notMapped) {}
  int padNumber() const { return padNumber_; }
  int midiNote() const { return midiNote_; }
  int notMapped() const { return notMapped_; }
  midi::Bytes build() const { return {padNumber_, midiNote_, notMapped_}; }
  std::string toString() const { return "SoundPadMidiNoteData"; }
  bool operator==(const SoundPadMidiNoteData&) const = default;

 private:
  int padNumber_;
  int midiNote_;
  int notMapped_;
};

// One effect parameter; the value travels as two 7-bit parts, low part first.
class EfxParamData {
 public:
  EfxParamData(int efxNumber, int paramNumber, int valueLow, int valueHigh)
      : efxNumber_(efxNumber), paramNumber_(paramNumber), valueLow_(valueLow), valueHigh_(valueHigh) {}
  int efxNumber() const { return efxNumber_; }
  int paramNumber() const { return paramNumber_; }
  int valueLow() const { return valueLow_; }
  int valueHigh() const { return valueHigh_; }
  // valueLow + 128 × valueHigh.
  int value() const;
  midi::Bytes build() const { return {efxNumber_, paramNumber_, valueLow_, valueHigh_}; }
  std::string toString() const { return "EfxParamData"; }
  bool operator==(const EfxParamData&) const = default;

 private:
  int efxNumber_;
  int paramNumber_;
  int valueLow_;
  int valueHigh_;
};

// One aux send point: `bus` is the index of the aux send list, `state` its code
// (pre 0, post 1).
class AuxPrePostData {
 public:
  AuxPrePostData(int channel, int bus, int state) : channel_(channel), bus_(bus), state_(state) {}
  int channel() const { return channel_; }
  int bus() const { return bus_; }
  int state() const { return state_; }
  midi::Bytes build() const { return {channel_, bus_, state_}; }
  std::string toString() const { return "AuxPrePostData"; }
  bool operator==(const AuxPrePostData&) const = default;

 private:
  int channel_;
  int bus_;
  int state_;
};

// The user's answer to a question of the device; `errorType` is the question's code
// (3 factory reset, 6 resample, 14 SD quick test, 15 SD full test). Only sent.
class DialogYesNoData {
 public:
  DialogYesNoData(int errorType, DialogYesNoOption option) : errorType_(errorType), option_(option) {}
  int errorType() const { return errorType_; }
  DialogYesNoOption option() const { return option_; }
  midi::Bytes build() const { return {errorType_, option_.code()}; }
  std::string toString() const { return "DialogYesNoData"; }
  bool operator==(const DialogYesNoData&) const = default;

 private:
  int errorType_;
  DialogYesNoOption option_;
};

using ParameterData =
    std::variant<CommonSettingData, ChannelSettingData, CommonCommandData, DateTimeData,
                 SoundPadAssignFileNameData, MidiCCNumberData, SoundPadMidiNoteData, EfxParamData,
                 AuxPrePostData, DialogYesNoData>;

// The data bytes of whichever class `data` holds.
midi::Bytes build(const ParameterData& data);
// The class name of whichever class `data` holds.
std::string toString(const ParameterData& data);

}  // namespace parameter
