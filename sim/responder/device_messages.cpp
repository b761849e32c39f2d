/*
 * Turns device state and plain values into SysEx messages, and recognises or reads a few editor
 * messages. Most builders collect a payload and leave the common header and the end byte to
 * appMessage(); the identity reply frames itself. A file name passes through a chain: UTF-8 to
 * UTF-16 bytes, those to 7-bit packing, then a block with index and length split into 7-bit
 * halves. No function keeps state between calls.
 */
#include "sim/responder/device_messages.h"

#include "models/midi/sysex.h"
#include "sim/device/device.h"
#include "sim/device/utf8_text.h"

namespace sim {
namespace {

using parameter::ParameterType;

constexpr int kIdentityFamilyLsb = 0x72;
constexpr int kMirelDumpDataBytes = 131;
constexpr int kMirelMaxDumpDataBytes = 174;

midi::Message appMessage(int functionCode, const midi::Bytes& payload) {
  midi::Message m{midi::kSysExStart, midi::kManufacturerId, 0x00, 0x00, functionCode};
  m.insert(m.end(), payload.begin(), payload.end());
  m.push_back(midi::kSysExEnd);
  return m;
}

void pushUnit(std::vector<std::uint8_t>& out, char32_t unit) {
  out.push_back(static_cast<std::uint8_t>(unit & 0xFF));
  out.push_back(static_cast<std::uint8_t>((unit >> 8) & 0xFF));
}

}  // namespace

midi::Message buildIdentityReply(midi::DeviceType model, std::string_view version, int manufacturerId) {
  midi::Message m{midi::kSysExStart, 0x7E, 0x00, 0x06, 0x02, manufacturerId, kIdentityFamilyLsb, 0x00,
                  model.code(), 0x00};
  for (std::size_t i = 0; i < 4; ++i) {
    // The mask keeps bit 7 clear, because a byte of 0x80 or more inside a SysEx would count as a
    // status byte.
    m.push_back(i < version.size() ? static_cast<unsigned char>(version[i]) & 0x7F : '0');
  }
  m.push_back(midi::kSysExEnd);
  return m;
}

midi::Message buildRespondence(ParameterType type) {
  return appMessage(midi::kRespondenceFunctionCode, {type.code()});
}

midi::Message buildGlobalSettingDump(const Device& d) {
  const bool max = d.model() == midi::DeviceType::mirelMax;
  const int count = max ? kMirelMaxDumpDataBytes : kMirelDumpDataBytes;
  // The count goes low half first: 131 becomes 3, 1 and 174 becomes 46, 1. It is a constant, not
  // measured from the data, so adding or removing a field below means changing it too.
  midi::Bytes data{count & 0x7F, (count >> 7) & 0x7F};
  const auto put = [&](int value) { data.push_back(value); };
  const auto perPad = [&](ParameterType type) {
    for (int ch = 0; ch < kPadCount; ++ch) put(d.setting(type, ch));
  };
  put(d.setting(ParameterType::batteryType));
  put(d.setting(ParameterType::autoPowerOff));
  put(d.setting(ParameterType::mixerControlViaMidi));
  put(d.setting(ParameterType::recorderMode));
  if (max) {
    put(d.setting(ParameterType::usbAudioIFMode));
    put(d.setting(ParameterType::usbMixMinus));
    put(d.setting(ParameterType::midiClockSyncSource));
    perPad(ParameterType::midiClockSyncEnable);
  }
  perPad(ParameterType::soundPadPlayMode);
  perPad(ParameterType::soundPadLevel);
  for (int pad = 0; pad < kPadCount; ++pad) put(d.padPlaying(pad) ? 1 : 0);
  put(d.setting(ParameterType::sdCardReaderMode));
  put(d.setting(ParameterType::midiOutMode));
  put(d.setting(ParameterType::midiChannel));
  for (int n : d.midiCcNumbers()) put(n);
  for (const auto& note : d.midiNotes()) put(note.note);
  for (const auto& note : d.midiNotes()) put(note.notMapped ? 1 : 0);
  // Effect values can exceed 7 bits, so each takes two bytes, low half first: 150 goes out as 22,
  // 1.
  for (int value : d.efxParams()) {
    put(value & 0x7F);
    put((value >> 7) & 0x7F);
  }
  if (max) {
    put(d.setting(ParameterType::monitorPoint));
    put(d.setting(ParameterType::subOutPoint));
  }
  for (const auto& bus : d.auxPrePost()) {
    for (int state : bus) put(state);
  }
  return appMessage(midi::kGlobalSettingDumpFunctionCode, data);
}

midi::Message buildAdvPatchDataDump(parameter::AdvPatchDataType type, const midi::Bytes& data) {
  midi::Bytes payload{type.code()};
  payload.insert(payload.end(), data.begin(), data.end());
  return appMessage(midi::FunctionCode::advPatchDataDump.code(), payload);
}

midi::Message buildAppVersionRequest() {
  return appMessage(midi::FunctionCode::advPatchDataDumpRequest.code(),
                    {parameter::AdvPatchDataType::appVersion.code()});
}

midi::Message buildSdCardRemainSend(const midi::SdCardRemainSend& r) {
  midi::Bytes payload{0x00, r.status()};
  // No flag marks the longer form; only the message length shows it. 127 hours stay one byte, 128
  // become 1, 28.
  if (r.hours() > 127) {
    payload.push_back(r.hours() / 100);
    payload.push_back(r.hours() % 100);
  } else {
    payload.push_back(r.hours());
  }
  payload.push_back(r.minutes());
  payload.push_back(r.seconds());
  for (int b : r.usageCapacity().bytes()) payload.push_back(b);
  for (int b : r.maxCapacity().bytes()) payload.push_back(b);
  return appMessage(midi::FunctionCode::recorderEditorMessage.code(), payload);
}

midi::SdCardCapacity encodeCapacity(std::uint64_t bytes) {
  // Ten groups of 7 bits hold 70 bits, enough for any 64-bit count. 300 gives 44, 2 and then
  // zeros.
  std::array<int, 10> groups{};
  for (auto& g : groups) {
    g = static_cast<int>(bytes & 0x7F);
    bytes >>= 7;
  }
  return midi::SdCardCapacity(groups);
}

midi::Bytes encode7bitData(std::span<const std::uint8_t> bytes) {
  midi::Bytes out;
  for (std::size_t start = 0; start < bytes.size(); start += 7) {
    const std::size_t end = std::min(start + 7, bytes.size());
    int header = 0;
    for (std::size_t i = start; i < end; ++i) {
      // The group's first byte maps to bit 6 and its seventh to bit 0. The bytes 0x41, 0x80 become
      // header 0x20, then 0x41, 0x00. A short last group leaves the unused low bits zero.
      if (bytes[i] & 0x80) header |= 0x40 >> (i - start);
    }
    out.push_back(header);
    for (std::size_t i = start; i < end; ++i) out.push_back(bytes[i] & 0x7F);
  }
  return out;
}

std::vector<std::uint8_t> utf16leBytes(std::string_view utf8) {
  std::vector<std::uint8_t> out;
  std::size_t i = 0;
  while (i < utf8.size()) {
    const char32_t cp = nextCodePoint(utf8, i);
    if (cp >= 0x10000) {
      // Code points above U+FFFF need a surrogate pair. U+1F3B5 leaves 0xF3B5, whose upper bits
      // give 0xD83C and lower ten bits 0xDFB5.
      const char32_t v = cp - 0x10000;
      pushUnit(out, 0xD800 + (v >> 10));
      pushUnit(out, 0xDC00 + (v & 0x3FF));
    } else {
      pushUnit(out, cp);
    }
  }
  return out;
}

midi::FileName buildFileName(int index, std::string_view name) {
  const auto units = utf16leBytes(name);
  midi::Bytes packed = encode7bitData(units);
  const int n = static_cast<int>(packed.size());
  // The index goes high half first but the length low half first. The length counts packed bytes,
  // not characters: "AB" is 4 UTF-16 bytes plus one header, so 5, 0.
  return midi::FileName((index >> 7) & 0x7F, index & 0x7F, n & 0x7F, (n >> 7) & 0x7F, std::move(packed));
}

bool isIdentityRequest(const midi::Message& m) {
  return m.size() == 6 && m[0] == midi::kSysExStart && m[1] == 0x7E && (m[2] == 0x00 || m[2] == 0x7F) &&
         m[3] == 0x06 && m[4] == 0x01 && m[5] == midi::kSysExEnd;
}

std::optional<std::array<int, 2>> parseDialogYesNo(const midi::Message& m) {
  // Nine bytes are five of header, the type, question, option and end byte, so m[6] and m[7]
  // exist. Longer messages are accepted and their extra bytes ignored.
  if (!midi::AppSysEx::isSysExMsg(m) || m.size() < 9) return std::nullopt;
  if (m[4] != midi::FunctionCode::parameterChange.code() || m[5] != ParameterType::dialogYesNo.code()) {
    return std::nullopt;
  }
  return std::array<int, 2>{m[6], m[7]};
}

std::optional<std::array<int, 4>> parseAppVersionReport(const midi::Message& m) {
  if (!midi::AppSysEx::isSysExMsg(m) || m.size() != 15) return std::nullopt;
  if (m[4] != midi::FunctionCode::advPatchDataDump.code() || m[5] != parameter::AdvPatchDataType::appVersion.code()) {
    return std::nullopt;
  }
  std::array<int, 4> version{};
  for (std::size_t i = 0; i < 4; ++i) {
    const int low = m[6 + 2 * i];
    const int high = m[7 + 2 * i];
    // A value outside 7 bits rejects the whole report instead of being masked. The low half comes
    // first: 5, 1 reads as 133.
    if (low < 0 || low > 0x7F || high < 0 || high > 0x7F) return std::nullopt;
    version[i] = low + 128 * high;
  }
  return version;
}

}  // namespace sim
