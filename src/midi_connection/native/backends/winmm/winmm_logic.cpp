/*
 * Turns the driver's UTF-16 text into UTF-8 and decides, for a driver input message, which bytes
 * to report and whether the receive buffer is queued again. Nothing here keeps state: a returned
 * block points into the caller's own buffers, so these must stay alive and unchanged while it is
 * used.
 */
#include "midi_connection/native/backends/winmm/winmm_logic.h"

#include <algorithm>

namespace midi_connection::winmm {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

void appendUtf8(std::string& out, char32_t c) {
  auto byte = [&out](char32_t b) { out.push_back(static_cast<char>(static_cast<unsigned char>(b))); };
  if (c < 0x80) {
    byte(c);
  } else if (c < 0x800) {
    byte(0xC0 | (c >> 6));
    byte(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    byte(0xE0 | (c >> 12));
    byte(0x80 | ((c >> 6) & 0x3F));
    byte(0x80 | (c & 0x3F));
  } else {
    byte(0xF0 | (c >> 18));
    byte(0x80 | ((c >> 12) & 0x3F));
    byte(0x80 | ((c >> 6) & 0x3F));
    byte(0x80 | (c & 0x3F));
  }
}

bool isHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool isLowSurrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

}  // namespace

std::string utf8FromUtf16(std::u16string_view text) {
  // Without a zero, find gives npos and the minimum keeps the whole text.
  text = text.substr(0, std::min(text.size(), text.find(u'\0')));
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    if (isHighSurrogate(c) && i + 1 < text.size() && isLowSurrogate(text[i + 1])) {
      const char32_t high = c - 0xD800u;
      const char32_t low = text[i + 1] - 0xDC00u;
      // D83C DFB5 gives high 0x3C and low 0x3B5, hence 0x10000 + 0xF3B5 = U+1F3B5.
      appendUtf8(out, 0x10000 + ((high << 10) | low));
      ++i;
    } else if (isHighSurrogate(c) || isLowSurrogate(c)) {
      appendUtf8(out, kReplacement);
    } else {
      appendUtf8(out, c);
    }
  }
  return out;
}

std::optional<std::string> productName(std::u16string_view szPname) {
  std::string name = utf8FromUtf16(szPname);
  // The limit counts UTF-8 bytes, not characters: 63 pass, 64 do not.
  if (name.size() + 1 > kProductNameBufferBytes) return std::nullopt;
  return name;
}

InputAction onDriverInput(std::uint32_t message, std::uint64_t param1, std::span<const std::uint8_t> receiveBuffer,
                          std::uint32_t bytesRecorded, std::array<std::uint8_t, 3>& shortMessage) {
  switch (message) {
    case kMimData:
      for (std::size_t i = 0; i < shortMessage.size(); ++i) {
        // The lowest byte comes first: 0x643C90 unpacks to 90 3C 64.
        shortMessage[i] = static_cast<std::uint8_t>((param1 >> (8 * i)) & 0xFF);
      }
      return {shortMessage, false};
    case kMimLongData: {
      const std::size_t size = std::min<std::size_t>(bytesRecorded, receiveBuffer.size());
      if (size == 0) return {};
      return {receiveBuffer.first(size), true};
    }
    default:
      return {};
  }
}

}  // namespace midi_connection::winmm
