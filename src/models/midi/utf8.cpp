/*
 * Converts single code points to UTF-8 and back, and whole UTF-16 byte runs to UTF-8. Both
 * appendUtf8 and utf8FromUtf16le write through encodeUtf8, so its replacement of unencodable
 * values covers them too. Reading goes through decodeUtf8At, which isValidUtf8 calls with one
 * shared index until the text ends or a sequence fails.
 */
#include "models/midi/utf8.h"

namespace midi {

std::size_t encodeUtf8(char32_t codePoint, char* out) {
  if ((codePoint >= 0xD800 && codePoint <= 0xDFFF) || codePoint > 0x10FFFF) {
    codePoint = kReplacementCharacter;
  }
  const auto byte = [](char32_t bits) { return static_cast<char>(static_cast<unsigned char>(bits)); };
  if (codePoint < 0x80) {
    out[0] = byte(codePoint);
    return 1;
  }
  // U+00E9 lands here: 0xC0 | 3 gives C3 and 0x80 | 0x29 gives A9.
  if (codePoint < 0x800) {
    out[0] = byte(0xC0 | (codePoint >> 6));
    out[1] = byte(0x80 | (codePoint & 0x3F));
    return 2;
  }
  if (codePoint < 0x10000) {
    out[0] = byte(0xE0 | (codePoint >> 12));
    out[1] = byte(0x80 | ((codePoint >> 6) & 0x3F));
    out[2] = byte(0x80 | (codePoint & 0x3F));
    return 3;
  }
  out[0] = byte(0xF0 | (codePoint >> 18));
  out[1] = byte(0x80 | ((codePoint >> 12) & 0x3F));
  out[2] = byte(0x80 | ((codePoint >> 6) & 0x3F));
  out[3] = byte(0x80 | (codePoint & 0x3F));
  return 4;
}

void appendUtf8(std::string& text, char32_t codePoint) {
  char bytes[kMaxUtf8Bytes];
  // The length argument is evaluated before append runs, so the buffer is filled by the time it is
  // copied.
  text.append(bytes, encodeUtf8(codePoint, bytes));
}

std::optional<char32_t> decodeUtf8At(std::string_view text, std::size_t& i) {
  // Moving the index before any check is what leaves it one byte on after a failure.
  const auto b0 = static_cast<unsigned char>(text[i++]);
  if (b0 < 0x80) return b0;
  std::size_t extra = 0;
  char32_t cp = 0;
  if ((b0 & 0xE0) == 0xC0) {
    extra = 1;
    cp = b0 & 0x1Fu;
  } else if ((b0 & 0xF0) == 0xE0) {
    extra = 2;
    cp = b0 & 0x0Fu;
  } else if ((b0 & 0xF8) == 0xF0) {
    extra = 3;
    cp = b0 & 0x07u;
  } else {
    return std::nullopt;
  }
  if (i + extra > text.size()) return std::nullopt;
  for (std::size_t k = 0; k < extra; ++k) {
    const auto b = static_cast<unsigned char>(text[i + k]);
    if ((b & 0xC0) != 0x80) return std::nullopt;
    cp = (cp << 6) | (b & 0x3Fu);
  }
  // The smallest code point that needs each number of extra bytes. C0 80 decodes to 0, below 0x80,
  // and is refused as overlong.
  static constexpr char32_t kMin[] = {0, 0x80, 0x800, 0x10000};
  if (cp < kMin[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return std::nullopt;
  i += extra;
  return cp;
}

bool isValidUtf8(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size())
    if (!decodeUtf8At(text, i)) return false;
  return true;
}

std::string utf8FromUtf16le(std::span<const std::uint8_t> bytes) {
  const auto isHighSurrogate = [](char32_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; };
  const auto isLowSurrogate = [](char32_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; };
  const std::size_t units = bytes.size() / 2;
  // Each unit (or pair) comes out as at most 3 bytes per unit, a last odd byte as 3;
  // written in place and cut to length, as names are read by the thousand.
  std::string text(3 * units + 3, '\0');
  std::size_t length = 0;
  const auto unitAt = [&bytes](std::size_t i) {
    return static_cast<char32_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
  };
  for (std::size_t i = 0; i < units; ++i) {
    const char32_t unit = unitAt(i);
    // The next unit is consumed only if it completes the pair; otherwise it gets its own turn in
    // the loop.
    if (isHighSurrogate(unit) && i + 1 < units && isLowSurrogate(unitAt(i + 1))) {
      const char32_t low = unitAt(++i);
      // D83D DE00 gives 0x10000 + 0xF400 + 0x200 = U+1F600.
      length += encodeUtf8(0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00), text.data() + length);
    } else {
      // A lone surrogate comes out as U+FFFD.
      length += encodeUtf8(unit, text.data() + length);
    }
  }
  if (bytes.size() % 2 != 0) length += encodeUtf8(kReplacementCharacter, text.data() + length);
  text.resize(length);
  return text;
}

}  // namespace midi
