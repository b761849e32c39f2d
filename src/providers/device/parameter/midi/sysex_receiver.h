#pragma once

#include <cstddef>
#include <vector>

#include "models/midi/message.h"

namespace providers {

// Reassembles complete SysEx messages (0xF0 … 0xF7) from the blocks the MIDI plug-in
// delivers. A message may span any number of blocks and a block may hold several;
// bytes outside a message are ignored; an 0xF0 starts a new message and drops what
// was collected; any byte that arrives while a message is open becomes part of it
// (also the three bytes of a short message). The unfinished message is carried from
// block to block, across connects and disconnects.
//
// A device that never sends the closing 0xF7 would make the unfinished message grow
// without end: past kMaxMessageBytes it is dropped (once logged), and bytes are ignored
// until the next 0xF0.
class SysExReceiver {
 public:
  static constexpr std::size_t kMaxMessageBytes = 64 * 1024;

  // The messages this block completes, in order.
  std::vector<midi::Message> feed(const std::vector<int>& block);

  const midi::Message& unfinished() const { return unfinished_; }

 private:
  midi::Message unfinished_;
};

}  // namespace providers
