/*
 * Builds each log line by plain string concatenation, with hexText() filling the bytes field.
 */
#include "traffic_log/traffic_line.h"

namespace traffic_log {

std::string hexText(std::span<const int> bytes) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string text;
  text.reserve(bytes.size() * 3);
  for (const int b : bytes) {
    if (!text.empty()) text += ' ';
    if (b < 0 || b > 0xFF) {
      text += "??";
    } else {
      // High digit first: 0x7E gives 7, then E.
      text += kDigits[b >> 4];
      text += kDigits[b & 0xF];
    }
  }
  return text;
}

std::string trafficLine(std::int64_t t, Direction direction, std::span<const int> bytes) {
  return "{\"t\":" + std::to_string(t) + ",\"dir\":\"" + (direction == Direction::in ? "in" : "out") +
         "\",\"bytes\":\"" + hexText(bytes) + "\"}";
}

std::string eventLine(std::int64_t t, std::string_view event) {
  std::string escaped;
  for (const char c : event) {
    if (c == '"' || c == '\\') escaped += '\\';
    // Control characters are dropped, not escaped. The cast keeps bytes from 0x80 up, which are
    // negative where char is signed, from being dropped too.
    if (static_cast<unsigned char>(c) >= 0x20) escaped += c;
  }
  return "{\"t\":" + std::to_string(t) + ",\"event\":\"" + escaped + "\"}";
}

}  // namespace traffic_log
