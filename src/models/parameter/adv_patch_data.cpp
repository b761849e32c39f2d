/*
 * Builds the requests and the version report for advanced patch data, and parses the dumps and
 * requests that arrive. parseAdvPatchDataDump checks the frame, looks up the type byte, and hands
 * the data to parseAdvPatchData, which picks one small parser by type. Each of those parsers
 * checks the length before it reads, and none at any stage makes the whole dump none. Outgoing
 * requests share buildRequest, which puts the type code in front of the request's own data.
 */
#include "models/parameter/adv_patch_data.h"

#include <initializer_list>

#include "models/midi/identity.h"
#include "models/midi/sysex.h"
#include "models/parameter/message_reading.h"

namespace parameter {

namespace {

using Data = std::span<const int>;
using Parsed = std::optional<AdvPatchData>;

// The length is a minimum here, as in the other parsers of fixed fields, so further bytes are
// ignored.
Parsed parseFileNumData(Data data) {
  if (data.size() < 3) return std::nullopt;
  return FileNumData(data[0], data[1], data[2]);
}

// Serves both fileName and assignFileName dumps. Whether the data fit is decided by
// detail::parsePadFileName; this only repacks its result as a FileNameData.
Parsed parseFileNameData(Data data) {
  auto parsed = detail::parsePadFileName(data);
  if (!parsed) return std::nullopt;
  return FileNameData(parsed->padNumber, std::move(parsed->fileName));
}

Parsed parseSoundPadStateData(Data data) {
  if (data.size() < 2) return std::nullopt;
  return SoundPadStateData(data[0], data[1]);
}

// The table's length tells it apart; the connected model is not consulted.
Parsed parseMidiCCNumberDefaultData(Data data) {
  for (const midi::DeviceType type : midi::DeviceType::values()) {
    // The length must match exactly, since it is the only evidence of which table this is: 66 or
    // 94 entries are accepted, 67 are not.
    if (data.size() == static_cast<std::size_t>(type.midiCcNumberCount())) {
      return MidiCCNumberDefaultData(std::vector<int>(data.begin(), data.end()));
    }
  }
  return std::nullopt;
}

Parsed parseSdInsertedStateData(Data data) {
  if (data.empty()) return std::nullopt;
  return SdInsertedStateData(data[0]);
}

Parsed parseEfxParamData(Data data) {
  if (data.size() < 4) return std::nullopt;
  return AdvEfxParamData(data[0], data[1], data[2], data[3]);
}

Parsed parseAuxPrePostData(Data data) {
  if (data.size() < 3) return std::nullopt;
  return AdvAuxPrePostData(data[0], data[1], data[2]);
}

Parsed parseSdCardTestProgressData(Data data) {
  if (data.empty()) return std::nullopt;
  // Average and max are taken only together, so with 2 bytes the second one is dropped and both
  // stay absent.
  if (data.size() < 3) return AdvSdCardTestProgressData(data[0], std::nullopt, std::nullopt);
  return AdvSdCardTestProgressData(data[0], data[1], data[2]);
}

Parsed parseSdCardTestResultData(Data data) {
  if (data.empty()) return std::nullopt;
  return AdvSdCardTestResultData(data[0]);
}

Parsed parseSdCardTestTimeData(Data data) {
  if (data.size() < 2) return std::nullopt;
  return AdvSdCardTestTimeData(data[0], data[1]);
}

Parsed parseAdvPatchData(AdvPatchDataType type, Data data) {
  // Types with the same data layout share a parser and yield the same record class. Whether a
  // progress or result record belongs to the quick or the full test is therefore told only by the
  // type stored beside it in AdvPatchDataDump.
  switch (type.index()) {
    case AdvPatchDataType::fileNum.index():
      return parseFileNumData(data);
    case AdvPatchDataType::fileName.index():
    case AdvPatchDataType::assignFileName.index():
      return parseFileNameData(data);
    case AdvPatchDataType::soundPadState.index():
      return parseSoundPadStateData(data);
    case AdvPatchDataType::midiCCNumberDefault.index():
      return parseMidiCCNumberDefaultData(data);
    case AdvPatchDataType::sdInsertedState.index():
      return parseSdInsertedStateData(data);
    case AdvPatchDataType::efxParam.index():
      return parseEfxParamData(data);
    case AdvPatchDataType::auxPrePost.index():
      return parseAuxPrePostData(data);
    case AdvPatchDataType::sdQuickTestProgress.index():
    case AdvPatchDataType::sdFullTestProgress.index():
      return parseSdCardTestProgressData(data);
    case AdvPatchDataType::sdQuickTestResult.index():
    case AdvPatchDataType::sdFullTestResult.index():
      return parseSdCardTestResultData(data);
    case AdvPatchDataType::sdFullTestTime.index():
      return parseSdCardTestTimeData(data);
    default:
      // appVersion: only the editor sends that dump.
      return std::nullopt;
  }
}

// The type code lands at kSubTypeOffset, directly after the function code. With no request data
// the message ends right behind it, as in F0 52 00 00 46 04 F7.
midi::Message buildRequest(AdvPatchDataType type, std::initializer_list<int> requestData = {}) {
  midi::Bytes data{type.code()};
  data.insert(data.end(), requestData.begin(), requestData.end());
  return midi::AppSysEx::build(midi::FunctionCode::advPatchDataDumpRequest, data);
}

}  // namespace

// The helper takes the low part first, the reverse of the order in which the count is sent. High 1
// and low 5 give 133 files.
int FileNumData::fileNum() const { return detail::combine7AsInt(countLow_, countHigh_); }

int AdvEfxParamData::paramValue() const { return detail::combine7AsInt(valueLow_, valueHigh_); }

// A record class that gains a pad number must be added here by hand, or it falls through to none.
std::optional<int> soundPadNumber(const AdvPatchData& data) {
  if (const auto* d = std::get_if<FileNumData>(&data)) return d->padNumber();
  if (const auto* d = std::get_if<FileNameData>(&data)) return d->padNumber();
  if (const auto* d = std::get_if<SoundPadStateData>(&data)) return d->padNumber();
  return std::nullopt;
}

std::string toString(const AdvPatchData& data) {
  // Each alternative of the variant must offer toString(), otherwise this does not compile.
  return std::visit([](const auto& d) { return d.toString(); }, data);
}

midi::Message buildAdvPatchDataDumpReqFileNum(int padNumber) {
  return buildRequest(AdvPatchDataType::fileNum, {padNumber});
}

midi::Message buildAdvPatchDataDumpReqFileName(int padNumber, int indexHigh, int indexLow) {
  return buildRequest(AdvPatchDataType::fileName, {padNumber, indexHigh, indexLow});
}

midi::Message buildAdvPatchDataDumpReqAssignFileName(int padNumber) {
  return buildRequest(AdvPatchDataType::assignFileName, {padNumber});
}

midi::Message buildAdvPatchDataDumpReqMidiCCNumberDefault() {
  return buildRequest(AdvPatchDataType::midiCCNumberDefault);
}

midi::Message buildAdvPatchDataDumpAppVersion(int major, int minor, int patch, int build) {
  midi::Bytes data{AdvPatchDataType::appVersion.code()};
  for (const int number : {major, minor, patch, build}) {
    // Going through unsigned gives negative numbers a defined bit pattern too. Each number is sent
    // low part first, unlike the index of a file name request: 300 becomes 44, 2.
    const auto bits = static_cast<unsigned>(number);
    data.push_back(static_cast<int>(bits & 0x7Fu));
    data.push_back(static_cast<int>((bits >> 7) & 0x7Fu));
  }
  return midi::AppSysEx::build(midi::FunctionCode::advPatchDataDump, data);
}

std::optional<AdvPatchDataDump> parseAdvPatchDataDump(const midi::Message& message) {
  // Eight bytes are the five header bytes, the type, one data byte and F7. The frame test alone
  // would let a 6-byte message through, whose byte at kSubTypeOffset is the closing F7.
  if (!midi::AppSysEx::isSysExMsg(message) || message.size() < 8 ||
      message[midi::kFunctionCodeOffset] != midi::FunctionCode::advPatchDataDump.code()) {
    return std::nullopt;
  }
  const auto type = AdvPatchDataType::from(message[midi::kSubTypeOffset]);
  if (!type) return std::nullopt;
  auto data = parseAdvPatchData(*type, detail::dataOf(message));
  if (!data) return std::nullopt;
  return AdvPatchDataDump(*type, std::move(*data));
}

std::optional<AdvPatchDataType> parseAdvPatchDataDumpReq(const midi::Message& message) {
  // One byte fewer than for a dump is enough, because a request may carry nothing after its type.
  if (!midi::AppSysEx::isSysExMsg(message) || message.size() < 7 ||
      message[midi::kFunctionCodeOffset] != midi::FunctionCode::advPatchDataDumpRequest.code()) {
    return std::nullopt;
  }
  // Any known type is returned, not just appVersion, so the caller decides which requests it
  // answers.
  return AdvPatchDataType::from(message[midi::kSubTypeOffset]);
}

}  // namespace parameter
