#pragma once

#include <string>

namespace midi {

// Stands in for anything that cannot be decoded (a lone UTF-16 surrogate, a byte
// without its partner, a non-ASCII version character).
inline constexpr char32_t kReplacementCharacter = 0xFFFD;

// Appends the UTF-8 form of `codePoint`; a surrogate or a value above U+10FFFF is
// appended as U+FFFD, so the text stays valid UTF-8.
void appendUtf8(std::string& text, char32_t codePoint);

}  // namespace midi
