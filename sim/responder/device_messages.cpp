/*
 * Builds the SysEx messages the simulated device sends and recognises three that the editor sends.
 * Most builders only assemble a payload and let appMessage put the frame around it; the identity
 * reply has its own frame, and the setting dump is written into a full-size buffer at offsets from
 * the layout. File names pass through two stages, UTF-16LE bytes and then 7-bit packing, because
 * SysEx data bytes must stay below 0x80. No state is kept between calls.
 */
#include "sim/responder/device_messages.h"

#include <algorithm>
#include <utility>

#include "models/midi/sysex.h"
#include "models/parameter/global_setting_dump.h"
#include "models/parameter/setting_table.h"
#include "sim/device/device.h"
#include "sim/device/utf8_text.h"

namespace sim {
namespace {

using parameter::ParameterType;

constexpr int kIdentityFamilyLsb = 0x72;

// The payload goes in unmasked: a value above 0x7F would read as a status byte inside the message.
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
  // Version "12" goes out as '1', '2', '0', '0'.
  for (std::size_t i = 0; i < 4; ++i) {
    m.push_back(i < version.size() ? static_cast<unsigned char>(version[i]) & 0x7F : '0');
  }
  m.push_back(midi::kSysExEnd);
  return m;
}

midi::Message buildRespondence(ParameterType type) {
  return appMessage(midi::kRespondenceFunctionCode, {type.code()});
}

midi::Message buildGlobalSettingDump(const Device& d) {
  const parameter::GlobalSettingDumpLayout& layout = parameter::globalSettingDumpLayout(d.model());
  const int count = layout.minCount;
  // Zero filled, so a position that no step below writes goes out as 0.
  midi::Message m(layout.minMessageSize, 0);
  const midi::Message header = appMessage(midi::kGlobalSettingDumpFunctionCode, {count & 0x7F, (count >> 7) & 0x7F});
  // Leaves out the F7 that appMessage appended; the end byte belongs at the back of the full-size
  // buffer.
  std::copy(header.begin(), header.end() - 1, m.begin());
  m.back() = midi::kSysExEnd;
  // Every stored setting where the setting table places it, channel by channel.
  for (const parameter::SettingDefinition& setting : parameter::settingTable()) {
    const auto offset = parameter::dumpOffset(setting, d.model());
    // A setting without a place in this model's dump is skipped.
    if (!offset) continue;
    const auto at = static_cast<std::size_t>(*offset);
    if (setting.channels == 0) m[at] = d.setting(setting.type);
    for (int ch = 0; ch < setting.channels; ++ch) m[at + static_cast<std::size_t>(ch)] = d.setting(setting.type, ch);
  }
  // Writes one byte per value from `at` on without a bounds check, so each list must fit the room
  // the layout gives it.
  const auto fill = [&m](std::size_t at, const auto& values, auto valueOf) {
    for (const auto& value : values) m[at++] = valueOf(value);
  };
  const auto same = [](int value) { return value; };
  for (int pad = 0; pad < kPadCount; ++pad) m[layout.soundPadState + static_cast<std::size_t>(pad)] = d.padPlaying(pad) ? 1 : 0;
  fill(layout.midiCcNumber, d.midiCcNumbers(), same);
  fill(layout.soundPadMidiNote, d.midiNotes(), [](const auto& note) { return note.note; });
  fill(layout.soundPadMidiNote + kPadCount, d.midiNotes(), [](const auto& note) { return note.notMapped ? 1 : 0; });
  std::size_t at = layout.efxParam;
  // Two bytes per parameter, low 7 bits first: 300 becomes 44, 2.
  for (int value : d.efxParams()) {
    m[at++] = value & 0x7F;
    m[at++] = (value >> 7) & 0x7F;
  }
  at = layout.auxPrePost;
  // std::exchange hands fill the current offset and moves `at` past this bus, so the buses lie
  // back to back.
  for (const auto& bus : d.auxPrePost()) fill(std::exchange(at, at + bus.size()), bus, same);
  return m;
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
  // 127 hours still take one byte; 128 become 1, 28.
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

// Ten groups give 70 bits, enough for any 64-bit value. 300 becomes 44, 2 and eight zeros.
midi::SdCardCapacity encodeCapacity(std::uint64_t bytes) {
  std::array<int, 10> groups{};
  for (auto& g : groups) {
    g = static_cast<int>(bytes & 0x7F);
    bytes >>= 7;
  }
  return midi::SdCardCapacity(groups);
}

// Bytes 81 02 FF become 50 01 02 7F: the header has 0x40 for the first byte and 0x10 for the
// third. A short last group still gets its header, and empty input gives empty output.
midi::Bytes encode7bitData(std::span<const std::uint8_t> bytes) {
  midi::Bytes out;
  for (std::size_t start = 0; start < bytes.size(); start += 7) {
    const std::size_t end = std::min(start + 7, bytes.size());
    int header = 0;
    for (std::size_t i = start; i < end; ++i) {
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
    // Beyond 16 bits a code point needs a surrogate pair: U+1F600 leaves v = 0xF600, giving D83D
    // and DE00.
    if (cp >= 0x10000) {
      const char32_t v = cp - 0x10000;
      pushUnit(out, 0xD800 + (v >> 10));
      pushUnit(out, 0xDC00 + (v & 0x3FF));
    } else {
      pushUnit(out, cp);
    }
  }
  return out;
}

// The index goes high part first, the length low part first. The length counts packed bytes, not
// characters: "A" is 41 00 in UTF-16LE and 00 41 00 packed, so 3.
midi::FileName buildFileName(int index, std::string_view name) {
  const auto units = utf16leBytes(name);
  midi::Bytes packed = encode7bitData(units);
  const int n = static_cast<int>(packed.size());
  return midi::FileName((index >> 7) & 0x7F, index & 0x7F, n & 0x7F, (n >> 7) & 0x7F, std::move(packed));
}

bool isIdentityRequest(const midi::Message& m) {
  return m.size() == 6 && m[0] == midi::kSysExStart && m[1] == 0x7E && (m[2] == 0x00 || m[2] == 0x7F) &&
         m[3] == 0x06 && m[4] == 0x01 && m[5] == midi::kSysExEnd;
}

std::optional<std::array<int, 2>> parseDialogYesNo(const midi::Message& m) {
  // The size is checked before m[4] to m[7] are read; a longer message is accepted too.
  if (!midi::AppSysEx::isSysExMsg(m) || m.size() < 9) return std::nullopt;
  if (m[4] != midi::FunctionCode::parameterChange.code() || m[5] != ParameterType::dialogYesNo.code()) {
    return std::nullopt;
  }
  return std::array<int, 2>{m[6], m[7]};
}

std::optional<std::array<int, 4>> parseAppVersionReport(const midi::Message& m) {
  // Six bytes up to the type code, four pairs and the end byte make 15.
  if (!midi::AppSysEx::isSysExMsg(m) || m.size() != 15) return std::nullopt;
  if (m[4] != midi::FunctionCode::advPatchDataDump.code() || m[5] != parameter::AdvPatchDataType::appVersion.code()) {
    return std::nullopt;
  }
  std::array<int, 4> version{};
  for (std::size_t i = 0; i < 4; ++i) {
    const int low = m[6 + 2 * i];
    const int high = m[7 + 2 * i];
    // Message elements are ints, so the range is checked before they are combined; low 5 and high
    // 1 give 133.
    if (low < 0 || low > 0x7F || high < 0 || high > 0x7F) return std::nullopt;
    version[i] = low + 128 * high;
  }
  return version;
}

}  // namespace sim
