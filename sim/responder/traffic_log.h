#pragma once

#include <span>
#include <string>
#include <string_view>

#include "sim/device/timeline.h"
#include "sim/responder/responder.h"
#include "traffic_log/traffic_line.h"

namespace sim {

// The lines of mirel-sim's traffic log, one JSON object per line:
//   {"t":1234,"dir":"in","bytes":"F0 7E 00 06 01 F7"}    a block received or sent
//   {"t":1240,"event":"ports-gone"}                      something that is not a message
// `t` is milliseconds since the simulator started; "in" is what the device received.
// The line format is traffic_log's, which the editor's MIDI monitor writes too.
std::string trafficLine(Millis t, Direction direction, std::span<const int> bytes);
std::string eventLine(Millis t, std::string_view event);

using traffic_log::hexText;

}  // namespace sim
