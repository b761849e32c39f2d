#include "models/midi/sysex.h"

#include <algorithm>

namespace midi {

namespace SysEx {

Message build(const Bytes& body) {
  Message message;
  message.reserve(body.size() + 2);
  message.push_back(kSysExStart);
  message.insert(message.end(), body.begin(), body.end());
  message.push_back(kSysExEnd);
  return message;
}

bool isSysExMsg(const Message& message) {
  return message.size() >= 3 && message.front() == kSysExStart && message.back() == kSysExEnd;
}

Message buildUnivNonRTSysEx() {
  // Universal non-real-time, device ID 0x00, general information, identity request.
  return build({0x7E, 0x00, 0x06, 0x01});
}

}  // namespace SysEx

namespace AppSysEx {

Message build(FunctionCode code, const Bytes& data) {
  Message message;
  message.reserve(data.size() + 6);
  message.insert(message.end(), {kSysExStart, kManufacturerId, 0x00, 0x00, code.code()});
  message.insert(message.end(), data.begin(), data.end());
  message.push_back(kSysExEnd);
  return message;
}

bool isSysExMsg(const Message& message) {
  // The size test must precede the indexing, since the frame test alone guarantees only 3 bytes.
  return SysEx::isSysExMsg(message) && message.size() >= 6 && message[1] == kManufacturerId &&
         message[2] == 0x00 && message[3] == 0x00;
}

}  // namespace AppSysEx

namespace MidiUtil {

std::vector<std::uint8_t> decode7bitData(std::span<const int> encoded) {
  // Groups of a header byte and up to 7 data bytes; the k-th data byte of a group takes
  // header bit (7 − k) as its bit 7. Written in place, group by group: every file name
  // and dump the device sends comes through here.
  const std::size_t groups = (encoded.size() + 7) / 8;
  std::vector<std::uint8_t> decoded(encoded.size() - groups);
  std::uint8_t* out = decoded.data();
  for (std::size_t first = 0; first < encoded.size(); first += 8) {
    const unsigned header = static_cast<unsigned>(encoded[first]) & 0xFFu;
    const std::size_t count = std::min<std::size_t>(8, encoded.size() - first);
    for (std::size_t k = 1; k < count; ++k) {
      const unsigned byte = static_cast<unsigned>(encoded[first + k]) & 0xFFu;
      *out++ = static_cast<std::uint8_t>(((header << k) & 0x80u) | byte);
    }
  }
  return decoded;
}

}  // namespace MidiUtil

}  // namespace midi
