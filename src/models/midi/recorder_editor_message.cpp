/*
 * Asks the device for its SD card state, parses the reply, and turns the reported capacities into
 * numbers and digits for display. parseSdCardRemainSend relies on isSdCardRemainSendMsg for the
 * exact length and header before it indexes any byte. The parsed value keeps each capacity as its
 * 10 raw bytes; parseSdCardCapacity turns one into a 128-bit count, which capacityIn and
 * toDecimalString take.
 */
#include "models/midi/recorder_editor_message.h"

#include <algorithm>
#include <cstdint>

#include "models/midi/sysex.h"

namespace midi {

namespace {

constexpr int kSdCardRemainReq = 0x01;
constexpr int kSdCardRemainSend = 0x00;
constexpr std::size_t kShortReplySize = 31;
constexpr std::size_t kLongReplySize = 32;

bool isSdCardRemainSendMsg(const Message& message) {
  return (message.size() == kShortReplySize || message.size() == kLongReplySize) &&
         AppSysEx::isSysExMsg(message) &&
         message[kFunctionCodeOffset] == FunctionCode::recorderEditorMessage.code() &&
         message[kSubTypeOffset] == kSdCardRemainSend;
}

SdCardCapacity capacityAt(const Message& message, std::size_t offset) {
  std::array<int, 10> bytes{};
  std::copy_n(message.begin() + static_cast<std::ptrdiff_t>(offset), bytes.size(), bytes.begin());
  return SdCardCapacity(bytes);
}

}  // namespace

Message buildSdCardRemainReq() {
  return AppSysEx::build(FunctionCode::recorderEditorMessage, {kSdCardRemainReq});
}

std::optional<SdCardRemainSend> parseSdCardRemainSend(const Message& message) {
  if (!isSdCardRemainSendMsg(message)) return std::nullopt;
  const bool longForm = message.size() == kLongReplySize;
  // Everything after the hours moves by one byte in the long form. In the short form the
  // capacities fill bytes 10 to 19 and 20 to 29, with F7 at byte 30.
  const std::size_t shift = longForm ? 1 : 0;
  // Computed in 64 bits because a message entry may be any int, and multiplying it by 100 could
  // overflow. Bytes 1 and 23 give 123 hours.
  const int hours = longForm ? static_cast<int>(static_cast<std::int64_t>(message[7]) * 100 +
                                                static_cast<std::int64_t>(message[8]))
                             : message[7];
  return SdCardRemainSend(message[6], hours, message[8 + shift], message[9 + shift],
                          capacityAt(message, 10 + shift), capacityAt(message, 20 + shift));
}

CapacityBytes parseSdCardCapacity(const SdCardCapacity& capacity) {
  CapacityBytes total = 0;
  // Runs from the last, most significant group down, so bytes {0, 1, 0, …} give 128.
  for (std::size_t i = capacity.bytes().size(); i-- > 0;) {
    total = (total << 7) + (static_cast<unsigned>(capacity.bytes()[i]) & 0xFFu);
  }
  return total;
}

double capacityIn(CapacityBytes bytes, CapacityBytes unit) {
  if ((unit & (unit - 1)) == 0) {
    // A power of two: scaling by it is exact, so the only rounding is bytes → double.
    return static_cast<double>(bytes) / static_cast<double>(unit);
  }
  // Splitting off the whole units in integers keeps them out of the fractional division.
  const CapacityBytes whole = bytes / unit;
  const CapacityBytes rest = bytes % unit;
  return static_cast<double>(whole) + static_cast<double>(rest) / static_cast<double>(unit);
}

std::string toDecimalString(CapacityBytes value) {
  std::string digits;
  do {
    digits.push_back(static_cast<char>('0' + static_cast<int>(value % 10)));
    value /= 10;
  } while (value != 0);
  std::reverse(digits.begin(), digits.end());
  return digits;
}

}  // namespace midi
