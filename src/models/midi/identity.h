#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "code_table/code_table.h"
#include "models/midi/message.h"
#include "models/midi/sysex.h"

namespace midi {

// The supported models, in this order; the order matters: code that needs the larger
// model's layout tests index() > 0 (mirelMax). `code` is the family member code of
// the identity reply.
class DeviceType : public code_table::Enumeration<DeviceType> {
  struct Row {
    std::string_view name;
    int code;
    int midiCcNumberCount;
    int channelCount;
  };

 public:
  static constexpr std::string_view kTypeName = "DeviceType";
  static constexpr std::array<Row, 2> kRows{{
      {"mirel", 0x0B, 66, 6},
      {"mirelMax", 0x0D, 94, 8},
  }};

  static const DeviceType mirel;
  static const DeviceType mirelMax;

  static constexpr bool isValid(int code) { return from(code).has_value(); }

  // Entries (one byte each) of the model's MIDI CC number table.
  constexpr int midiCcNumberCount() const { return row().midiCcNumberCount; }
  // Mixer channels of the model.
  constexpr int channelCount() const { return row().channelCount; }
};

inline constexpr DeviceType DeviceType::mirel = named("mirel");
inline constexpr DeviceType DeviceType::mirelMax = named("mirelMax");

// The fields of an identity reply (F0 7E <deviceId> 06 02 <manufacturerId>
// <familyCodeLsb> <familyCodeMsb> <familyMemberCodeLsb> <familyMemberCodeMsb>
// <4 version characters> F7), taken as they are.
class IdentityReply {
 public:
  IdentityReply(int deviceId, int manufacturerId, int familyCodeLsb, int familyCodeMsb,
                int familyMemberCodeLsb, int familyMemberCodeMsb, std::string version);

  int deviceId() const { return deviceId_; }
  int manufacturerId() const { return manufacturerId_; }
  int familyCodeLsb() const { return familyCodeLsb_; }
  int familyCodeMsb() const { return familyCodeMsb_; }
  int familyMemberCodeLsb() const { return familyMemberCodeLsb_; }
  int familyMemberCodeMsb() const { return familyMemberCodeMsb_; }
  // The firmware revision text: the 4 characters of the reply ("0110"), or, once
  // formatted by formatVersionStr, the dotted form ("1.10"). UTF-8.
  const std::string& version() const { return version_; }

  // The model named by familyMemberCodeLsb, or none for an unknown model.
  std::optional<DeviceType> deviceType() const { return DeviceType::from(familyMemberCodeLsb_); }
  // A copy with another version text.
  IdentityReply withVersion(std::string version) const;

  // The text form for log lines: the class name.
  std::string toString() const { return "IdentityReply"; }

  bool operator==(const IdentityReply&) const = default;

 private:
  int deviceId_;
  int manufacturerId_;
  int familyCodeLsb_;
  int familyCodeMsb_;
  int familyMemberCodeLsb_;
  int familyMemberCodeMsb_;
  std::string version_;
};

namespace SysEx {

// True for a 15-byte SysEx frame with 7E at byte 1 and 06 02 (general information,
// identity reply) at bytes 3 and 4. Nothing else is checked.
bool isIdentityReplyMsg(const Message& message);

// The reply's fields, unchecked, or none when it is no identity reply. The version
// bytes are read as ASCII; a value outside 0 to 127 becomes U+FFFD.
std::optional<IdentityReply> parseIdentityReply(const Message& message);

}  // namespace SysEx

namespace AppSysEx {

// The reply parser of the identity request: the reply when it comes from device ID
// 0x00 of this manufacturer (0x52), family 0x72 0x00 and one of the supported models
// (member code 0x0B or 0x0D, high byte 0x00); none otherwise, as if nothing had come.
std::optional<IdentityReply> checkIdentityReply(const Message& message);

}  // namespace AppSysEx

// The version text as shown and compared: unchanged when it already contains a ".",
// otherwise addFloatingPoint(version). Applied to every accepted identity reply.
IdentityReply formatVersionStr(const IdentityReply& reply);

// "0110" → "1.10", "1234" → "12.34": the first two characters are the major part
// (one leading "0" dropped), the rest the minor part. Splits by characters, never
// inside a UTF-8 sequence.
std::string addFloatingPoint(std::string_view text);

}  // namespace midi
