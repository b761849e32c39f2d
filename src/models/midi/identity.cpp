/*
 * Recognises a MIDI identity reply, decodes it and decides whether it comes from a supported
 * device. The layout test guards the parser, and the parser in turn feeds the device check, so
 * each step relies on the one before. The version stays as the four characters received until the
 * formatting functions at the end put a point into it.
 */
#include "models/midi/identity.h"

#include <utility>

#include "models/midi/utf8.h"

namespace midi {

namespace {

// Counts the whole message from F0 to F7 with a one-byte manufacturer id; a reply with a
// three-byte id is longer and does not match.
constexpr std::size_t kIdentityReplySize = 15;
constexpr int kUniversalNonRealTime = 0x7E;
constexpr int kGeneralInformation = 0x06;
constexpr int kIdentityReply = 0x02;
constexpr int kFamilyCodeLsb = 0x72;
constexpr int kFamilyCodeMsb = 0x00;

// Byte length of the first `count` characters of UTF-8 `text` (all of it when shorter).
std::size_t prefixBytes(std::string_view text, std::size_t count) {
  std::size_t pos = 0;
  for (std::size_t chars = 0; chars < count && pos < text.size(); ++chars) {
    // Steps over a lead byte, then its continuation bytes (10xxxxxx), so the cut never splits a
    // character such as a three-byte U+FFFD.
    ++pos;
    while (pos < text.size() && (static_cast<unsigned char>(text[pos]) & 0xC0u) == 0x80u) ++pos;
  }
  return pos;
}

}  // namespace

IdentityReply::IdentityReply(int deviceId, int manufacturerId, int familyCodeLsb,
                             int familyCodeMsb, int familyMemberCodeLsb, int familyMemberCodeMsb,
                             std::string version)
    : deviceId_(deviceId),
      manufacturerId_(manufacturerId),
      familyCodeLsb_(familyCodeLsb),
      familyCodeMsb_(familyCodeMsb),
      familyMemberCodeLsb_(familyMemberCodeLsb),
      familyMemberCodeMsb_(familyMemberCodeMsb),
      version_(std::move(version)) {}

IdentityReply IdentityReply::withVersion(std::string version) const {
  IdentityReply copy = *this;
  copy.version_ = std::move(version);
  return copy;
}

namespace SysEx {

bool isIdentityReplyMsg(const Message& message) {
  // The length is tested before the indexed reads that follow. Byte 2, the device id, may be
  // anything here.
  return isSysExMsg(message) && message.size() == kIdentityReplySize &&
         message[1] == kUniversalNonRealTime && message[3] == kGeneralInformation &&
         message[4] == kIdentityReply;
}

std::optional<IdentityReply> parseIdentityReply(const Message& message) {
  if (!isIdentityReplyMsg(message)) return std::nullopt;
  std::string version;
  // Bytes 10 to 13 give one character each: 30 31 32 33 becomes "0123".
  for (std::size_t i = 10; i < 14; ++i) {
    const int byte = message[i];
    // Message elements are ints, so a value outside seven bits is possible and must not be
    // narrowed to a char.
    if (byte >= 0 && byte <= 0x7F) {
      version.push_back(static_cast<char>(byte));
    } else {
      appendUtf8(version, kReplacementCharacter);
    }
  }
  return IdentityReply(message[2], message[5], message[6], message[7], message[8], message[9],
                       std::move(version));
}

}  // namespace SysEx

namespace AppSysEx {

std::optional<IdentityReply> checkIdentityReply(const Message& message) {
  auto reply = SysEx::parseIdentityReply(message);
  if (!reply) return std::nullopt;
  // Only the low family member code may vary, within the valid device types; the version is not
  // checked.
  if (reply->deviceId() != 0x00 || reply->manufacturerId() != kManufacturerId ||
      reply->familyCodeLsb() != kFamilyCodeLsb || reply->familyCodeMsb() != kFamilyCodeMsb ||
      !DeviceType::isValid(reply->familyMemberCodeLsb()) || reply->familyMemberCodeMsb() != 0x00) {
    return std::nullopt;
  }
  return reply;
}

}  // namespace AppSysEx

IdentityReply formatVersionStr(const IdentityReply& reply) {
  // Text that already has a point is returned unchanged, so formatting twice does no harm.
  if (reply.version().find('.') != std::string::npos) return reply;
  return reply.withVersion(addFloatingPoint(reply.version()));
}

// Puts the point after the second character and drops at most one leading zero: "0123" becomes
// "1.23", "1234" becomes "12.34" and "0012" becomes "0.12". Empty text gives ".".
std::string addFloatingPoint(std::string_view text) {
  const std::size_t majorEnd = prefixBytes(text, 2);
  std::string_view major = text.substr(0, majorEnd);
  const std::string_view minor = text.substr(majorEnd);
  if (!major.empty() && major.front() == '0') major.remove_prefix(1);
  std::string result;
  result.reserve(text.size() + 1);
  result.append(major).append(".").append(minor);
  return result;
}

}  // namespace midi
