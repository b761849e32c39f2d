/*
 * Converts parameter change messages to typed values and back. Parsing runs in three steps: the
 * frame and type code are checked, the type's row in the parameter type table selects a layout
 * parser, and the parsed data are paired with the type. A failure at any step yields nullopt and
 * ends the parse. Building is the unchecked reverse, so a change can be built that the parser
 * would ignore, such as a yes/no answer.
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

// The shortest change, one without data, is 7 bytes: F0 52 00 00 31, the type code and F7. The
// size test must stand before the indexed reads, because || stops there for a shorter message.
std::optional<ParameterType> getType(const midi::Message& message) {
  if (!midi::AppSysEx::isSysExMsg(message) || message.size() < 7 ||
      message[midi::kFunctionCodeOffset] != midi::FunctionCode::parameterChange.code()) {
    return std::nullopt;
  }
  return ParameterType::from(message[midi::kSubTypeOffset]);
}

// Only the byte count is checked; a month of 13 would pass through unchanged.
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
  // The length must equal one model's count exactly: 66 or 94 numbers are accepted, 65 or 67 match
  // no model and give none.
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

// The two value parts stay separate here and EfxParamData::value() joins them: low 94 and high 2
// make 94 + 128 × 2 = 350.
Parsed parseEfxParamData(Data data) {
  if (data.size() != 4) return std::nullopt;
  return EfxParamData(data[0], data[1], data[2], data[3]);
}

Parsed parseAuxPrePostData(Data data) {
  if (data.size() != 3) return std::nullopt;
  return AuxPrePostData(data[0], data[1], data[2]);
}

// Every layout is handled here once; the switch names each DataLayout, so a layout
// added to the table without a parser does not compile (-Wswitch). Which types are
// parsed at all is the table's `received` column.
Parsed parseParameterChangeData(ParameterType type, Data data) {
  // Tested before the layout, so an ignored type yields none even when its data are well formed.
  if (!type.parsedWhenReceived()) return std::nullopt;
  switch (type.dataLayout()) {
    case DataLayout::dateTime:
      return parseDateTimeData(data);
    case DataLayout::commonSetting:
      return parseCommonSettingData(data);
    case DataLayout::soundPadAssignFileName:
      return parseSoundPadAssignFileNameData(data);
    case DataLayout::channelSetting:
      return parseChannelSettingData(data);
    case DataLayout::commonCommand:
      // The data bytes are not looked at, so a command followed by surplus bytes still parses.
      return CommonCommandData();
    case DataLayout::midiCcNumber:
      return parseMidiCCNumberData(data);
    case DataLayout::soundPadMidiNote:
      return parseSoundPadMidiNoteData(data);
    case DataLayout::efxParam:
      return parseEfxParamData(data);
    case DataLayout::auxPrePost:
      return parseAuxPrePostData(data);
    case DataLayout::none:
    case DataLayout::dialogYesNo:
      // Only the editor sends a yes/no answer; appVersion and errorRes have no data.
      return std::nullopt;
  }
  return std::nullopt;
}

}  // namespace

// The type code leads the payload and the data bytes follow: pad 2 set to level 49 gives the code,
// then 2, then 49.
midi::Message buildParameterChange(const ParameterChange& change) {
  midi::Bytes payload{change.parameterType().code()};
  const midi::Bytes data = build(change.data());
  payload.insert(payload.end(), data.begin(), data.end());
  return midi::AppSysEx::build(midi::FunctionCode::parameterChange, payload);
}

std::optional<ParameterChange> parseParameterChange(const midi::Message& message) {
  const auto type = getType(message);
  if (!type) return std::nullopt;
  auto data = parseParameterChangeData(*type, detail::dataOf(message));
  if (!data) return std::nullopt;
  return ParameterChange(*type, std::move(*data));
}

}  // namespace parameter
