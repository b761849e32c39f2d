#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace traffic_log {

// The lines of a MIDI traffic log, one JSON object per line, as both mirel-sim --log and
// the editor's MIDI monitor write them:
//   {"t":1234,"dir":"in","bytes":"F0 7E 00 06 01 F7"}    a block received or sent
//   {"t":1240,"event":"ports-gone"}                      something that is not a message
// `t` is milliseconds since the writer started logging; "in" is what the writer received,
// "out" what it sent. Bytes are upper-case hex pairs separated by spaces ("??" for a value
// that is no byte). No line holds a newline, whatever it is given.
enum class Direction { in, out };

std::string trafficLine(std::int64_t t, Direction direction, std::span<const int> bytes);
std::string eventLine(std::int64_t t, std::string_view event);

// Bytes as upper-case hex pairs separated by spaces ("??" for a value that is no byte).
std::string hexText(std::span<const int> bytes);

}  // namespace traffic_log
