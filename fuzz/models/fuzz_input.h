#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

#include "models/midi/message.h"

namespace models_fuzz {

// Turns fuzz input into a message. The first byte picks how the rest is read:
//   0 → one byte per value (0 to 255, what a MIDI port delivers),
//   1 → two bytes per value, signed 16 bit (values above 255 and negative ones),
//   2 → four bytes per value, signed 32 bit (the extremes of int).
// Any other first byte is read modulo 3, so every input means something.
inline midi::Message toMessage(const std::uint8_t* data, std::size_t size) {
  midi::Message message;
  if (size == 0) return message;
  const unsigned mode = data[0] % 3u;
  ++data;
  --size;
  if (mode == 0) {
    message.assign(data, data + size);
  } else if (mode == 1) {
    for (std::size_t i = 0; i + 1 < size; i += 2) {
      std::int16_t v;
      std::memcpy(&v, data + i, sizeof v);
      message.push_back(v);
    }
  } else {
    for (std::size_t i = 0; i + 3 < size; i += 4) {
      std::int32_t v;
      std::memcpy(&v, data + i, sizeof v);
      message.push_back(v);
    }
  }
  return message;
}

// Stops the run with a message when an invariant of the code under test breaks.
inline void check(bool condition, const char* what) {
  if (!condition) {
    std::fprintf(stderr, "invariant broken: %s\n", what);
    std::abort();
  }
}

// True when `text` is well-formed UTF-8 (no overlong forms, no surrogates, ≤ U+10FFFF).
inline bool isValidUtf8(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    const auto b0 = static_cast<unsigned char>(text[i]);
    std::size_t extra = 0;
    char32_t cp = 0;
    if (b0 < 0x80) {
      ++i;
      continue;
    }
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
      return false;
    }
    if (i + extra >= text.size()) return false;
    for (std::size_t k = 1; k <= extra; ++k) {
      const auto b = static_cast<unsigned char>(text[i + k]);
      if ((b & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (b & 0x3Fu);
    }
    static constexpr char32_t kMin[] = {0, 0x80, 0x800, 0x10000};
    if (cp < kMin[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    i += extra + 1;
  }
  return true;
}

}  // namespace models_fuzz
