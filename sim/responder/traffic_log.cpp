/*
 * Forwards to the shared formatters of traffic_log, translating sim's Direction into theirs on the
 * way.
 */
#include "sim/responder/traffic_log.h"

namespace sim {

std::string trafficLine(Millis t, Direction direction, std::span<const int> bytes) {
  return traffic_log::trafficLine(t, direction == Direction::in ? traffic_log::Direction::in : traffic_log::Direction::out,
                                  bytes);
}

std::string eventLine(Millis t, std::string_view event) { return traffic_log::eventLine(t, event); }

}  // namespace sim
