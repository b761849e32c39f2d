#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace midi {

// Stands in for anything that cannot be decoded (a lone UTF-16 surrogate, a byte
// without its partner, a non-ASCII version character).
inline constexpr char32_t kReplacementCharacter = 0xFFFD;

// The longest UTF-8 form of a code point.
inline constexpr std::size_t kMaxUtf8Bytes = 4;

// Writes the UTF-8 form of `codePoint` to `out` (room for kMaxUtf8Bytes) and returns
// its length; a surrogate or a value above U+10FFFF is written as U+FFFD, so the text
// stays valid UTF-8.
std::size_t encodeUtf8(char32_t codePoint, char* out);

// Appends the UTF-8 form of `codePoint` (as encodeUtf8).
void appendUtf8(std::string& text, char32_t codePoint);

// The code point of UTF-8 `text` at `i`, moving `i` past it. None for a bad sequence
// (a stray or missing continuation byte, an overlong form, a surrogate, a value beyond
// U+10FFFF); `i` then moves one byte on. REQUIRES: i < text.size().
std::optional<char32_t> decodeUtf8At(std::string_view text, std::size_t& i);

// True when `text` is well-formed UTF-8.
bool isValidUtf8(std::string_view text);

// The UTF-8 form of UTF-16 code units given as bytes, low byte first: a surrogate pair
// is one code point, a lone surrogate and a last odd byte each come out as U+FFFD.
std::string utf8FromUtf16le(std::span<const std::uint8_t> bytes);

}  // namespace midi
