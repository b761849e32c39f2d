#pragma once

#include <optional>
#include <span>
#include <vector>

#include "models/midi/message.h"

namespace sim {

// Reassembles the SysEx messages the editor sends from the byte blocks they arrive in
// (one message may span blocks, one block may hold several). Real-time bytes (F8–FF)
// pass through a message without harm; any other status byte, a value outside 0–255
// or a message beyond 8192 bytes drops the unfinished message. Everything outside a
// SysEx message (short messages, stray data bytes) is ignored.
class SysExAssembler {
 public:
  static constexpr std::size_t kMaxMessageBytes = 8192;

  // The messages `block` completes, in order.
  std::vector<midi::Message> feed(std::span<const int> block);
  // Forgets an unfinished message (the port went away).
  void reset() { current_.reset(); }

 private:
  std::optional<midi::Message> current_;
};

}  // namespace sim
