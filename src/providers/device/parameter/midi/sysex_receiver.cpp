#include "providers/device/parameter/midi/sysex_receiver.h"

#include <string>

#include "core/log.h"

namespace providers {

std::vector<midi::Message> SysExReceiver::feed(const std::vector<int>& block) {
  std::vector<midi::Message> complete;
  for (const int b : block) {
    if (b == 0xF0) {
      unfinished_.assign(1, 0xF0);
    } else if (!unfinished_.empty()) {
      unfinished_.push_back(b);
      if (b == 0xF7) {
        complete.push_back(std::move(unfinished_));
        unfinished_.clear();
      } else if (unfinished_.size() > kMaxMessageBytes) {
        core::log("Dropped a SysEx message that did not end within " + std::to_string(kMaxMessageBytes) + " bytes.");
        unfinished_ = {};
      }
    }
  }
  return complete;
}

}  // namespace providers
