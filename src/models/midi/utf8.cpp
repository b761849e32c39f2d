#include "models/midi/utf8.h"

namespace midi {

void appendUtf8(std::string& text, char32_t codePoint) {
  if ((codePoint >= 0xD800 && codePoint <= 0xDFFF) || codePoint > 0x10FFFF) {
    codePoint = kReplacementCharacter;
  }
  const auto byte = [](char32_t bits) { return static_cast<char>(static_cast<unsigned char>(bits)); };
  if (codePoint < 0x80) {
    text.push_back(byte(codePoint));
  } else if (codePoint < 0x800) {
    text.push_back(byte(0xC0 | (codePoint >> 6)));
    text.push_back(byte(0x80 | (codePoint & 0x3F)));
  } else if (codePoint < 0x10000) {
    text.push_back(byte(0xE0 | (codePoint >> 12)));
    text.push_back(byte(0x80 | ((codePoint >> 6) & 0x3F)));
    text.push_back(byte(0x80 | (codePoint & 0x3F)));
  } else {
    text.push_back(byte(0xF0 | (codePoint >> 18)));
    text.push_back(byte(0x80 | ((codePoint >> 12) & 0x3F)));
    text.push_back(byte(0x80 | ((codePoint >> 6) & 0x3F)));
    text.push_back(byte(0x80 | (codePoint & 0x3F)));
  }
}

}  // namespace midi
