/*
 * Decodes a pad number and file name block, checking for the five fixed entries before splitting
 * off the name.
 */
#include "models/parameter/message_reading.h"

namespace parameter::detail {

std::optional<PadFileName> parsePadFileName(std::span<const int> data) {
  if (data.size() < 5) return std::nullopt;
  const std::span<const int> name = data.subspan(5);
  // Length bytes 3 and 1 demand 131 name entries; 0 and 0 accept an empty name.
  if (!isByte(data[3]) || !isByte(data[4]) ||
      combine7(data[3], data[4]) != static_cast<std::int64_t>(name.size())) {
    return std::nullopt;
  }
  return PadFileName{data[0],
                     midi::FileName(data[1], data[2], data[3], data[4],
                                    midi::Bytes(name.begin(), name.end()))};
}

}  // namespace parameter::detail
