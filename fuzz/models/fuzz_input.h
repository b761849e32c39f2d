#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

#include "models/midi/message.h"
#include "support/check.h"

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

using fuzz_support::check;

}  // namespace models_fuzz
