#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace sim {

inline constexpr char32_t kReplacement = 0xFFFD;

// The code point of UTF-8 `text` at `i`, moving `i` past it. A bad sequence (a stray
// or missing continuation byte, an overlong form, a surrogate, a value beyond
// U+10FFFF) gives U+FFFD and moves one byte on.
// REQUIRES: i < text.size().
char32_t nextCodePoint(std::string_view text, std::size_t& i);

// `text` with every bad sequence replaced by U+FFFD: valid UTF-8.
std::string validUtf8(std::string_view text);

}  // namespace sim
