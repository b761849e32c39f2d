#pragma once

#include <string>
#include <vector>

namespace midi {

// One complete message as exchanged with the device: the opening 0xF0 through the
// closing 0xF7, one integer per byte. The device only sends 0 to 255, but a message
// is an ordinary list of integers and may hold anything: every recogniser and parser
// of this library then simply does not match, and never reads outside the list.
using Message = std::vector<int>;

// A run of payload bytes inside a message (a body, data bytes, a packed file name),
// one integer per byte, with the same tolerance as Message.
using Bytes = std::vector<int>;

// A message as log lines write it: decimal values in square brackets, separated by a
// comma and a space ("[240, 82, 0, 247]").
inline std::string listText(const std::vector<int>& values) {
  std::string out = "[";
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (i > 0) out += ", ";
    out += std::to_string(values[i]);
  }
  return out + "]";
}

}  // namespace midi
