/*
 * Converts parameter changes to and from their message form. For parsing, getType first settles
 * that the message is a change of a known type, then parseParameterChangeData picks the parser for
 * that type's data layout. Each step returns none on failure, and parseParameterChange passes that
 * on. The parsers work on a span into the message and copy what they keep, so the result does not
 * depend on the message staying alive.
 */
#include "models/parameter/parameter_change.h"

#include <span>

#include "models/midi/identity.h"
#include "models/midi/sysex.h"
#include "models/parameter/message_reading.h"

namespace parameter {

namespace {

using Data = std::span<const int>;
using Parsed = std::optional<ParameterData>;

// The minimum of 7 also meets the precondition of detail::dataOf, which parseParameterChange calls
// next; without it, size() - 7 would wrap around there.
std::optional<ParameterType> getType(const midi::Message& message) {
  if (!midi::AppSysEx::isSysExMsg(message) || message.size() < 7 ||
      message[midi::kFunctionCodeOffset] != midi::FunctionCode::parameterChange.code()) {
    return std::nullopt;
  }
  return ParameterType::from(message[midi::kSubTypeOffset]);
}

Parsed parseDateTimeData(Data data) {
  if (data.size() < 6) return std::nullopt;
  return DateTimeData(data[0], data[1], data[2], data[3], data[4], data[5]);
}

Parsed parseCommonSettingData(Data data) {
  if (data.empty()) return std::nullopt;
  return CommonSettingData(data[0]);
}

Parsed parseChannelSettingData(Data data) {
  if (data.size() < 2) return std::nullopt;
  return ChannelSettingData(data[0], data[1]);
}

Parsed parseSoundPadAssignFileNameData(Data data) {
  auto parsed = detail::parsePadFileName(data);
  if (!parsed) return std::nullopt;
  return SoundPadAssignFileNameData(parsed->padNumber, std::move(parsed->fileName));
}

// The table's length tells it apart; the connected model is not consulted.
Parsed parseMidiCCNumberData(Data data) {
  // The length must equal one model's entry count exactly, so a table of 67 entries is rejected
  // rather than cut to 66.
  for (const midi::DeviceType type : midi::DeviceType::values()) {
    if (data.size() == static_cast<std::size_t>(type.midiCcNumberCount())) {
      return MidiCCNumberData(std::vector<int>(data.begin(), data.end()));
    }
  }
  return std::nullopt;
}

Parsed parseSoundPadMidiNoteData(Data data) {
  if (data.size() != 3) return std::nullopt;
  return SoundPadMidiNoteData(data[0], data[1], data[2]);
}

Parsed parseEfxParamData(Data data) {
  if (data.size() != 4) return std::nullopt;
  return EfxParamData(data[0], data[1], data[2], data[3]);
}

Parsed parseAuxPrePostData(Data data) {
  if (data.size() != 3) return std::nullopt;
  return AuxPrePostData(data[0], data[1], data[2]);
}

// The type alone selects the layout, and the chosen parser then judges the length. A type without
// a case here falls to the default and is rejected, even if ParameterType knows it.
Parsed parseParameterChangeData(ParameterType type, Data data) {
  switch (type.index()) {
    case ParameterType::dateTime.index():
      return parseDateTimeData(data);
    case ParameterType::batteryType.index():
    case ParameterType::autoPowerOff.index():
    case ParameterType::mixerControlViaMidi.index():
    case ParameterType::recorderMode.index():
    case ParameterType::sdCardReaderMode.index():
    case ParameterType::midiOutMode.index():
    case ParameterType::midiChannel.index():
    case ParameterType::error.index():
    case ParameterType::usbMixMinus.index():
    case ParameterType::midiClockSyncSource.index():
    case ParameterType::usbAudioIFMode.index():
    case ParameterType::monitorPoint.index():
    case ParameterType::subOutPoint.index():
    case ParameterType::sdCardQuickTest.index():
    case ParameterType::sdCardFullTest.index():
      return parseCommonSettingData(data);
    case ParameterType::soundPadAssignFileName.index():
      return parseSoundPadAssignFileNameData(data);
    case ParameterType::soundPadPlayMode.index():
    case ParameterType::soundPadLevel.index():
    case ParameterType::soundPadPlayBtn.index():
    case ParameterType::midiClockSyncEnable.index():
      return parseChannelSettingData(data);
    case ParameterType::factoryReset.index():
    case ParameterType::keepAlive.index():
      // Commands carry no data, so whatever bytes follow the type code are ignored and this case
      // cannot fail.
      return CommonCommandData();
    case ParameterType::midiCCNumber.index():
      return parseMidiCCNumberData(data);
    case ParameterType::soundPadMidiNote.index():
      return parseSoundPadMidiNoteData(data);
    case ParameterType::efxParam.index():
      return parseEfxParamData(data);
    case ParameterType::auxPrePost.index():
      return parseAuxPrePostData(data);
    default:
      // appVersion, dialogYesNo, errorRes: the device never sends them as changes.
      return std::nullopt;
  }
}

}  // namespace

// The type code leads the payload and the data bytes follow. A channel setting for channel 2 with
// value 100 gives <type code> 2 100, while a command gives the type code alone.
midi::Message buildParameterChange(const ParameterChange& change) {
  midi::Bytes payload{change.parameterType().code()};
  const midi::Bytes data = build(change.data());
  payload.insert(payload.end(), data.begin(), data.end());
  return midi::AppSysEx::build(midi::FunctionCode::parameterChange, payload);
}

std::optional<ParameterChange> parseParameterChange(const midi::Message& message) {
  const auto type = getType(message);
  if (!type) return std::nullopt;
  // A 7-byte message yields an empty span here, which is enough for a command but makes a one-byte
  // setting fail.
  auto data = parseParameterChangeData(*type, detail::dataOf(message));
  if (!data) return std::nullopt;
  return ParameterChange(*type, std::move(*data));
}

}  // namespace parameter
