// SysExReceiver on any sequence of blocks, as the MIDI plug-in delivers them (bytes
// 0 to 255, any cut; input: records of support/records.h, one block each). Each block's messages and the unfinished message must be those of
// a plain model of the rules: 0xF0 starts a message (dropping what was open), every
// byte while one is open joins it, 0xF7 ends it, and an unfinished message that grows
// past the cap is dropped until the next 0xF0.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "core/log.h"
#include "providers/device/parameter/midi/sysex_receiver.h"
#include "support/check.h"
#include "support/records.h"

namespace {

using fuzz_support::check;
using providers::SysExReceiver;

class Model {
 public:
  std::vector<midi::Message> feed(const std::vector<int>& block) {
    std::vector<midi::Message> complete;
    for (const int b : block) {
      if (b == 0xF0) {
        open_ = midi::Message{0xF0};
      } else if (open_) {
        open_->push_back(b);
        if (b == 0xF7) {
          complete.push_back(std::move(*open_));
          open_.reset();
        } else if (open_->size() > SysExReceiver::kMaxMessageBytes) {
          open_.reset();
        }
      }
    }
    return complete;
  }
  midi::Message unfinished() const { return open_.value_or(midi::Message{}); }

 private:
  std::optional<midi::Message> open_;
};

// A block: the payload as it is, or (odd kinds) payload byte 0 repeated as often as
// bytes 1–3 say, up to just past the cap, to reach it in a few records.
std::vector<int> blockOf(const fuzz_support::Record& record) {
  if (record.kind % 2 == 0) return std::vector<int>(record.payload.begin(), record.payload.end());
  const std::size_t count = std::min<std::size_t>(record.number(1, 3), SysExReceiver::kMaxMessageBytes + 2);
  return std::vector<int>(count, static_cast<int>(record.number(0, 1)));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  core::LogCapture quiet;
  SysExReceiver receiver;
  Model model;
  fuzz_support::Records records(data, size);
  while (const auto record = records.next()) {
    const std::vector<int> block = blockOf(*record);
    const std::vector<midi::Message> messages = receiver.feed(block);
    check(messages == model.feed(block), "the block completes the messages of the rules");
    check(receiver.unfinished() == model.unfinished(), "the unfinished message follows the rules");
    check(receiver.unfinished().size() <= SysExReceiver::kMaxMessageBytes, "the unfinished message is capped");
    for (const midi::Message& message : messages) {
      check(message.size() >= 2 && message.front() == 0xF0 && message.back() == 0xF7, "a message is framed");
    }
  }
  return 0;
}
