#include "providers/device/parameter/midi/sysex_receiver.h"

#include <algorithm>
#include <string>

#include "core/log.h"

namespace providers {

// Bytes are taken a run at a time (up to the next 0xF0 or 0xF7), not one by one: a
// full-speed device sends tens of kilobytes a second, and each message would otherwise
// grow its buffer byte by byte.
std::vector<midi::Message> SysExReceiver::feed(const std::vector<int>& block) {
  std::vector<midi::Message> complete;
  auto at = block.begin();
  const auto end = block.end();
  while (at != end) {
    if (unfinished_.empty()) {
      at = std::find(at, end, 0xF0);
      if (at == end) break;
      unfinished_.push_back(0xF0);
      ++at;
      continue;
    }
    const auto stop = std::find_if(at, end, [](int b) { return b == 0xF0 || b == 0xF7; });
    const auto run = static_cast<std::size_t>(stop - at);
    if (run > kMaxMessageBytes - unfinished_.size()) {
      core::log("Dropped a SysEx message that did not end within " + std::to_string(kMaxMessageBytes) + " bytes.");
      unfinished_ = {};
      at = stop;  // ignored up to the next 0xF0 (an 0xF7 here ends nothing)
      continue;
    }
    unfinished_.insert(unfinished_.end(), at, stop);
    at = stop;
    if (at == end) break;
    if (*at == 0xF7) {
      unfinished_.push_back(0xF7);
      complete.push_back(std::move(unfinished_));
      unfinished_.clear();
      ++at;
    } else {
      unfinished_.clear();  // an 0xF0 starts a new message: what was collected is dropped
    }
  }
  return complete;
}

}  // namespace providers
