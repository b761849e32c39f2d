#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "models/midi/file_name.h"
#include "models/midi/message.h"

namespace parameter::detail {

// Helpers shared by the parsers of this folder. Not part of the interface.

// True for a value a MIDI port can deliver. Length and count fields outside this
// range make a message unrecognisable rather than being combined arithmetically.
inline bool isByte(int value) { return value >= 0 && value <= 0xFF; }

// low + 128 × high without overflow for any int input (garbage in, no UB out).
inline std::int64_t combine7(int low, int high) {
  return static_cast<std::int64_t>(low) + 128 * static_cast<std::int64_t>(high);
}

// The same, narrowed to int (wraps for out-of-range input; device values fit).
inline int combine7AsInt(int low, int high) { return static_cast<int>(combine7(low, high)); }

// The data bytes of an application message: offset 6 up to, not including, the
// closing byte. REQUIRES: message.size() >= 7.
inline std::span<const int> dataOf(const midi::Message& message) {
  return std::span<const int>(message).subspan(6, message.size() - 7);
}

// The data of a pad number followed by a file name block (a file name reply, a pad
// assignment change): <pad> <indexHigh> <indexLow> <lengthLow> <lengthHigh> <name…>.
// Accepted when the block's length field (two bytes 0 to 255) equals the number of
// name bytes.
struct PadFileName {
  int padNumber;
  midi::FileName fileName;
};
std::optional<PadFileName> parsePadFileName(std::span<const int> data);

}  // namespace parameter::detail
