/*
 * Turns a block of MIDI bytes into a short English text and recognises keep-alive messages.
 * describeBlock() sends one complete SysEx message to describeMessage(), which picks a describer
 * by function code, then tries the identity messages, then falls back to a general text. Any other
 * block that is not empty goes to describeFragment(), which cuts out the complete messages and
 * describes each in the same way. The describers rely on the parsers of the models, and what these
 * do not accept is reported as "not understood" or in general words with its size.
 */
#include "providers/monitor/message_meaning.h"

#include <cstdio>
#include <optional>
#include <string_view>
#include <utility>
#include <variant>

#include "models/midi/identity.h"
#include "models/midi/recorder_editor_message.h"
#include "models/midi/sysex.h"
#include "models/parameter/adv_patch_data.h"
#include "models/parameter/global_setting_dump.h"
#include "models/parameter/parameter_change.h"
#include "models/parameter/respondence.h"

namespace monitor {
namespace {

using midi::Message;
using parameter::AdvPatchDataType;
using parameter::ParameterType;

// The request F0 52 00 00 46 <type> <pad> … and the SD card request 67 01.
constexpr int kSdCardRequestSubCode = 0x01;
// Only the values named here are put into words. The functions below print any other as its
// number, so that an unexpected state stays visible.
constexpr int kSoundPadStop = 0;
constexpr int kSoundPadPlay = 1;
constexpr int kAuxPre = 0;
constexpr int kAuxPost = 1;
constexpr int kSdTestPassed = 1;

std::string str(std::string_view text) { return std::string(text); }
std::string num(int value) { return std::to_string(value); }
// Only 1 takes the singular: 0 gives "0 bytes".
std::string bytesText(std::size_t size) { return std::to_string(size) + (size == 1 ? " byte" : " bytes"); }

// Fills up to two digits and cuts nothing: 5 gives "05" and 123 stays "123".
std::string twoDigits(int value) {
  char text[16];
  std::snprintf(text, sizeof text, "%02d", value);
  return text;
}

std::string hexByte(int value) {
  char text[16];
  // The mask keeps the result at two digits even for a value above one byte: 0x146 gives "46".
  std::snprintf(text, sizeof text, "%02X", value & 0xFF);
  return text;
}

std::string fileText(const midi::FileName& file) {
  // Tested first, so that an empty name is not shown as a numbered file. Otherwise the index is
  // two 7-bit groups: high 1 and low 5 give 1 * 128 + 5 = 133.
  if (file == midi::FileName::empty()) return "no file";
  return "file " + num(file.indexHigh() * 128 + file.indexLow()) + " \"" + file.name() + "\"";
}

std::string auxStateText(int state) {
  if (state == kAuxPre) return "pre";
  if (state == kAuxPost) return "post";
  return "state " + num(state);
}

std::string padStateText(int state) {
  if (state == kSoundPadStop) return "stop";
  if (state == kSoundPadPlay) return "play";
  return "state " + num(state);
}

std::string gibibytes(const midi::SdCardCapacity& capacity) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", midi::capacityIn(midi::parseSdCardCapacity(capacity), midi::kGibibyte));
  return text;
}

// A pad as the screen and the device's panel number it: from 1 (the messages count from 0).
std::string padNum(int pad) { return num(pad + 1); }

// --- parameter changes ---------------------------------------------------------------------

struct ChangeData {
  // Each overload returns what follows the parameter's name, with its own leading space or comma,
  // because parameterChange() joins the two with nothing between. std::visit needs an overload for
  // every kind of data a change can hold, so a new kind must get one here before the code
  // compiles.
  std::string operator()(const parameter::CommonSettingData& d) const { return " = " + num(d.value()); }
  std::string operator()(const parameter::ChannelSettingData& d) const {
    return " pad " + padNum(d.channel()) + " = " + num(d.value());  // every channel setting is a pad's
  }
  // A command carries no value; its name says all there is.
  std::string operator()(const parameter::CommonCommandData&) const { return ""; }
  std::string operator()(const parameter::DateTimeData& d) const {
    // The year is printed as the message carries it: 25, 3 and 7 give "25-03-07".
    return " = " + twoDigits(d.year()) + "-" + twoDigits(d.month()) + "-" + twoDigits(d.day()) + " " +
           twoDigits(d.hour()) + ":" + twoDigits(d.minute()) + ":" + twoDigits(d.second());
  }
  std::string operator()(const parameter::SoundPadAssignFileNameData& d) const {
    return " pad " + padNum(d.padNumber()) + " = " + fileText(d.fileName());
  }
  std::string operator()(const parameter::MidiCCNumberData& d) const {
    return ", " + num(static_cast<int>(d.numbers().size())) + " CC numbers";
  }
  std::string operator()(const parameter::SoundPadMidiNoteData& d) const {
    // A notMapped other than 0 decides, and the note number is then left out.
    return " pad " + padNum(d.padNumber()) + " = " + (d.notMapped() != 0 ? str("no note") : "note " + num(d.midiNote()));
  }
  std::string operator()(const parameter::EfxParamData& d) const {
    return " effect " + num(d.efxNumber()) + " parameter " + num(d.paramNumber()) + " = " + num(d.value());
  }
  std::string operator()(const parameter::AuxPrePostData& d) const {
    // Channel and bus are shown as the message counts them, while pads go through padNum() and
    // start at 1.
    return " channel " + num(d.channel()) + " bus " + num(d.bus()) + " = " + auxStateText(d.state());
  }
  std::string operator()(const parameter::DialogYesNoData& d) const {
    return " question " + num(d.errorType()) + " = " + str(d.option().name());
  }
};

std::string parameterChange(const Message& m) {
  if (const auto change = parameter::parseParameterChange(m))
    return "parameter change " + str(change->parameterType().name()) + std::visit(ChangeData{}, change->data());
  // The size is checked before the type byte is read. An unknown code leaves `type` empty, and an
  // empty optional equals no parameter type in the test below.
  const auto type = m.size() > midi::kSubTypeOffset ? ParameterType::from(m[midi::kSubTypeOffset]) : std::nullopt;
  // The editor's answer to a question of the device: the device's parsers never read it.
  if (type == ParameterType::dialogYesNo && m.size() >= 9) {
    // In nine bytes, six lead up to the data, m[6] is the question, m[7] the answer, and the last
    // byte ends the message. The text comes from the same overload as for a parsed change. An
    // answer code without an option falls through to "not understood".
    if (const auto option = parameter::DialogYesNoOption::from(m[7]))
      return "parameter change dialogYesNo" + ChangeData{}(parameter::DialogYesNoData(m[6], *option));
  }
  return "parameter change " + (type ? str(type->name()) + " " : str("")) + "not understood, " + bytesText(m.size());
}

// --- advanced patch data -------------------------------------------------------------------

struct DumpData {
  // The counterpart of ChangeData for patch data, under the same rule: one overload for each kind,
  // each with its own separator. Pad 0 with one file gives " pad 1: 1 file".
  std::string operator()(const parameter::FileNumData& d) const {
    return " pad " + padNum(d.padNumber()) + ": " + num(d.fileNum()) + (d.fileNum() == 1 ? " file" : " files");
  }
  std::string operator()(const parameter::FileNameData& d) const {
    return " pad " + padNum(d.padNumber()) + ": " + fileText(d.fileName());
  }
  std::string operator()(const parameter::SoundPadStateData& d) const {
    return " pad " + padNum(d.padNumber()) + ": " + padStateText(d.state());
  }
  std::string operator()(const parameter::MidiCCNumberDefaultData& d) const {
    return ", " + num(static_cast<int>(d.numbers().size())) + " CC numbers";
  }
  std::string operator()(const parameter::SdInsertedStateData& d) const { return ": " + num(d.state()); }
  std::string operator()(const parameter::AdvEfxParamData& d) const {
    return " effect " + num(d.efxNumber()) + " parameter " + num(d.paramNumber()) + " = " + num(d.paramValue());
  }
  std::string operator()(const parameter::AdvAuxPrePostData& d) const {
    return " channel " + num(d.channel()) + " bus " + num(d.bus()) + " = " + auxStateText(d.state());
  }
  std::string operator()(const parameter::AdvSdCardTestProgressData& d) const {
    std::string text = ": " + num(d.value());
    // Average and max are shown when the message has them. The test is for presence, so an average
    // of 0 is printed too.
    if (d.average()) text += ", average " + num(*d.average());
    if (d.max()) text += ", max " + num(*d.max());
    return text;
  }
  std::string operator()(const parameter::AdvSdCardTestResultData& d) const {
    return d.result() == kSdTestPassed ? str(": passed") : ": failed (" + num(d.result()) + ")";
  }
  std::string operator()(const parameter::AdvSdCardTestTimeData& d) const {
    // Only the minutes are filled up: 1 hour and 5 minutes give ": 1 h 05 min".
    return ": " + num(d.hours()) + " h " + twoDigits(d.minutes()) + " min";
  }
};

// The editor's version report, F0 52 00 00 45 05 and four numbers of two 7-bit groups,
// low group first: the device asks for it, so no parser of the editor reads it.
std::optional<std::string> versionReport(const Message& m) {
  // Fifteen bytes are six before the numbers, eight for the four numbers, and the end byte. The
  // size is tested first, so the reads here and in the loop stay within the message.
  if (m.size() != 15 || m[midi::kSubTypeOffset] != AdvPatchDataType::appVersion.code()) return std::nullopt;
  std::string text = "version report ";
  for (std::size_t i = 0; i < 4; ++i) {
    if (i > 0) text += ".";
    text += num(m[6 + 2 * i] + 128 * m[7 + 2 * i]);
  }
  return text;
}

std::string patchDataDump(const Message& m) {
  if (const auto dump = parameter::parseAdvPatchDataDump(m))
    return "patch data " + str(dump->type().name()) + std::visit(DumpData{}, dump->data());
  // Must come before the fallback, which would call a version report "not understood".
  if (auto report = versionReport(m)) return *report;
  const auto type = m.size() > midi::kSubTypeOffset ? AdvPatchDataType::from(m[midi::kSubTypeOffset]) : std::nullopt;
  return "patch data " + (type ? str(type->name()) + " " : str("")) + "not understood, " + bytesText(m.size());
}

std::string patchDataRequest(const Message& m) {
  const auto type = parameter::parseAdvPatchDataDumpReq(m);
  if (!type) return "patch data request not understood, " + bytesText(m.size());
  std::string text = "patch data request " + str(type->name());
  // Only these three types have the pad looked up at m[6]; for another type, a byte there is not
  // taken for a pad.
  const bool forPad = *type == AdvPatchDataType::fileNum || *type == AdvPatchDataType::fileName ||
                      *type == AdvPatchDataType::assignFileName;
  // Eight bytes are the shortest request with a pad: six before it, the pad, and the end byte. In
  // a shorter request the pad is left out of the text, so the end byte is not read as one.
  if (forPad && m.size() >= 8) text += " pad " + padNum(m[6]);
  // Here the high group comes first, unlike in the version report: m[7] = 1 and m[8] = 5 give file
  // 133.
  if (*type == AdvPatchDataType::fileName && m.size() >= 10) text += " file " + num(m[7] * 128 + m[8]);
  return text;
}

// --- the rest ------------------------------------------------------------------------------

std::string sdCardMessage(const Message& m) {
  // The request has no data between its sub code and the end byte, so its length tells it from a
  // report.
  if (m.size() == 7 && m[midi::kSubTypeOffset] == kSdCardRequestSubCode) return "SD card request";
  const auto report = midi::parseSdCardRemainSend(m);
  if (!report) return "SD card message not understood, " + bytesText(m.size());
  // The order matters: an invalid card gets its own text, any other status that is not usable
  // counts as no card, and only a usable card has its time and capacities shown.
  if (report->status() == midi::kSdCardInvalid) return "SD card report: invalid card";
  if (report->status() != midi::kSdCardUsable) return "SD card report: no card";
  return "SD card report: " + num(report->hours()) + ":" + twoDigits(report->minutes()) + ":" +
         twoDigits(report->seconds()) + " recording time left, " + gibibytes(report->usageCapacity()) + " of " +
         gibibytes(report->maxCapacity()) + " GiB used";
}

std::string acknowledgement(const Message& m) {
  const auto respondence = parameter::parseRespondence(m);
  if (!respondence) return "acknowledgement not understood, " + bytesText(m.size());
  // The device answers with errorRes in place of a parameter when it refuses, so this is not shown
  // as an acknowledgement of that name.
  if (respondence->parameterType() == ParameterType::errorRes) return "rejection (errorRes)";
  return "acknowledgement " + str(respondence->parameterType().name());
}

std::string identity(const Message& m) {
  if (m == midi::SysEx::buildUnivNonRTSysEx()) return "identity request";
  // The narrower check goes first. The general parser further down would take the same reply for
  // one of another device.
  if (const auto reply = midi::AppSysEx::checkIdentityReply(m)) {
    const auto formatted = midi::formatVersionStr(*reply);
    return "identity reply " + str(reply->deviceType()->name()) + ", firmware " + formatted.version();
  }
  if (midi::SysEx::parseIdentityReply(m)) return "identity reply of another device";
  // No text means that this is no identity message, and describeMessage() goes on to its general
  // text.
  return "";
}

std::string appMessage(const Message& m) {
  const int code = m[midi::kFunctionCodeOffset];
  if (code == midi::kRespondenceFunctionCode) return acknowledgement(m);
  if (code == midi::kGlobalSettingDumpFunctionCode) {
    // Only the size is given, not the settings inside; the parser is run just to tell whether the
    // dump can be read.
    return (parameter::parseGlobalSettingDump(m) ? "global setting dump, " : "global setting dump not understood, ") +
           bytesText(m.size());
  }
  // A code that FunctionCode does not know gives an empty optional. It matches none of the
  // comparisons and ends as "unknown message" with the code in hex.
  const auto function = midi::FunctionCode::from(code);
  if (function == midi::FunctionCode::globalSettingDumpRequest) return "global setting dump request";
  if (function == midi::FunctionCode::parameterChange) return parameterChange(m);
  if (function == midi::FunctionCode::advPatchDataDump) return patchDataDump(m);
  if (function == midi::FunctionCode::advPatchDataDumpRequest) return patchDataRequest(m);
  if (function == midi::FunctionCode::recorderEditorMessage) return sdCardMessage(m);
  return "unknown message " + hexByte(code) + ", " + bytesText(m.size());
}

std::string describeMessage(const Message& m) {
  if (midi::AppSysEx::isSysExMsg(m)) return appMessage(m);
  if (std::string text = identity(m); !text.empty()) return text;
  return "other SysEx message, " + bytesText(m.size());
}

bool isStatus(int byte) { return byte >= 0x80 && byte <= 0xFF; }

// A block that is not one message: a piece of one (the rest comes in another block),
// a short MIDI message, or several messages.
std::string describeFragment(const std::vector<int>& block) {
  // `current` collects a message from its F0 on and is empty between messages. `outside` counts
  // the bytes that belong to no complete message, apart from an unfinished one at the end.
  std::vector<std::vector<int>> messages;
  std::vector<int> current;
  std::size_t outside = 0;
  for (const int b : block) {
    if (b == midi::kSysExStart) {
      // A new F0 before the F7 gives up the message begun earlier. F0 01 F0 02 F7 holds one
      // message, F0 02 F7, and two bytes outside.
      outside += current.size();
      current = {b};
    } else if (!current.empty()) {
      current.push_back(b);
      // The exchange moves the finished message out and leaves `current` empty, so that the bytes
      // after it count as outside until the next F0.
      if (b == midi::kSysExEnd) messages.push_back(std::exchange(current, {}));
    } else {
      ++outside;
    }
  }
  if (messages.empty()) {
    // The sizes are equal only when the block begins with F0 and no second F0 interrupted it; then
    // the whole block is one unfinished message.
    if (!current.empty() && current.size() == block.size()) return "start of a message, " + bytesText(block.size());
    // With no complete message found, an F7 at the end had no F0 before it, so the message began
    // in an earlier block.
    if (block.back() == midi::kSysExEnd) return "end of a message, " + bytesText(block.size());
    // Up to three bytes after a status byte make a short message, such as 90 3C 40, shown as "MIDI
    // message 90, 3 bytes". F0 is left out because it starts a SysEx message.
    if (block.size() <= 3 && isStatus(block.front()) && block.front() != midi::kSysExStart)
      return "MIDI message " + hexByte(block.front()) + ", " + bytesText(block.size());
    return "bytes outside a message, " + bytesText(block.size());
  }
  std::string text;
  for (const auto& message : messages) text += (text.empty() ? "" : "; ") + describeMessage(message);
  if (outside > 0) text += "; and " + bytesText(outside) + " outside a message";
  if (!current.empty()) text += "; and the start of a message";
  return text;
}

bool isWholeMessage(const std::vector<int>& block) {
  if (!midi::SysEx::isSysExMsg(block)) return false;
  // Two messages in one block, F0 … F7 F0 … F7, begin and end like a single one, so the bytes
  // between are searched for a further start or end. Writing i + 1 < size() avoids subtracting
  // from an unsigned size.
  for (std::size_t i = 1; i + 1 < block.size(); ++i)
    if (block[i] == midi::kSysExStart || block[i] == midi::kSysExEnd) return false;
  return true;
}

}  // namespace

std::string describeBlock(const std::vector<int>& block) {
  // Must come first: describeFragment() reads the first and last byte and needs a block that has
  // them.
  if (block.empty()) return "empty block";
  if (isWholeMessage(block)) return describeMessage(block);
  return describeFragment(block);
}

bool isKeepAlive(const std::vector<int>& block) {
  // Built once, at the first call, and then compared with each block byte for byte.
  static const Message request = parameter::buildParameterChange(
      parameter::ParameterChange::commonCommand(parameter::CommonCommand::keepAlive));
  if (block == request) return true;
  // The acknowledgement of a keep-alive counts as well as the request, so both directions of the
  // exchange are recognised.
  const auto respondence = parameter::parseRespondence(block);
  return respondence && respondence->parameterType() == ParameterType::keepAlive;
}

}  // namespace monitor
