#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "code_table/code_table.h"
#include "models/midi/message.h"

namespace midi {

inline constexpr int kSysExStart = 0xF0;
inline constexpr int kSysExEnd = 0xF7;
// The device's manufacturer ID, the first byte of every message of its own protocol.
inline constexpr int kManufacturerId = 0x52;
// Function codes that only the device sends; they have no FunctionCode value.
inline constexpr int kRespondenceFunctionCode = 0x00;
inline constexpr int kGlobalSettingDumpFunctionCode = 0x2A;

// Offsets every application message shares: F0 52 00 00 <function> <sub-type> <data…> F7.
inline constexpr std::size_t kFunctionCodeOffset = 4;
inline constexpr std::size_t kSubTypeOffset = 5;
inline constexpr std::size_t kDataOffset = 6;

// The kinds of application message the editor sends or recognises by name. Each value
// carries its function code byte; from() finds the value of a code.
class FunctionCode : public code_table::Enumeration<FunctionCode> {
 public:
  static constexpr std::string_view kTypeName = "FunctionCode";
  static constexpr std::array<code_table::Row, 5> kRows{{
      {"globalSettingDumpRequest", 0x2B},
      {"parameterChange", 0x31},
      {"advPatchDataDump", 0x45},
      {"advPatchDataDumpRequest", 0x46},
      {"recorderEditorMessage", 0x67},
  }};

  static const FunctionCode globalSettingDumpRequest;
  static const FunctionCode parameterChange;
  static const FunctionCode advPatchDataDump;
  static const FunctionCode advPatchDataDumpRequest;
  static const FunctionCode recorderEditorMessage;
};

inline constexpr FunctionCode FunctionCode::globalSettingDumpRequest = named("globalSettingDumpRequest");
inline constexpr FunctionCode FunctionCode::parameterChange = named("parameterChange");
inline constexpr FunctionCode FunctionCode::advPatchDataDump = named("advPatchDataDump");
inline constexpr FunctionCode FunctionCode::advPatchDataDumpRequest = named("advPatchDataDumpRequest");
inline constexpr FunctionCode FunctionCode::recorderEditorMessage = named("recorderEditorMessage");

// The SysEx frame: 0xF0, body, 0xF7.
namespace SysEx {

// 0xF0, the bytes of `body` in order, 0xF7. Values are not checked.
Message build(const Bytes& body);

// True when `message` has at least 3 bytes, starts with 0xF0 and ends with 0xF7.
bool isSysExMsg(const Message& message);

// The identity request F0 7E 00 06 01 F7 (device ID 0x00, general information,
// identity request). The device answers with an identity reply (identity.h).
Message buildUnivNonRTSysEx();

}  // namespace SysEx

// The header that marks a message as one of the device's own:
// F0 52 00 00 <function code> <payload…> F7.
namespace AppSysEx {

// F0 52 00 00 <code> <data…> F7. Values are not checked; callers pass 0 to 127.
Message build(FunctionCode code, const Bytes& data = {});

// True for a SysEx frame of at least 6 bytes with the header 52 00 00. Every
// recogniser of the device's own messages starts with this test.
bool isSysExMsg(const Message& message);

}  // namespace AppSysEx

namespace MidiUtil {

// Unpacks the device's 7-bit packing: groups of up to 8 bytes, the first of each
// group a header whose bits 6…0 are bit 7 of the following data bytes in order. A
// short final group is fine; n input bytes give n − ⌈n/8⌉ bytes. Every input value
// is taken as 8 bits (value & 0xFF), so the result is always bytes 0 to 255.
std::vector<std::uint8_t> decode7bitData(std::span<const int> encoded);

}  // namespace MidiUtil

}  // namespace midi
