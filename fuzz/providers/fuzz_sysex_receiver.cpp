// SysExReceiver on any sequence of blocks, as the MIDI plug-in delivers them (bytes
// 0 to 255, any cut). Each block's messages and the unfinished message must be those of
// a plain model of the rules: 0xF0 starts a message (dropping what was open), every
// byte while one is open joins it, 0xF7 ends it, and an unfinished message that grows
// past the cap is dropped until the next 0xF0.

#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "core/log.h"
#include "providers/device/parameter/midi/sysex_receiver.h"
#include "support/check.h"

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

// A block: bytes as given, or one byte many times (to reach the cap in few inputs).
std::vector<int> nextBlock(FuzzedDataProvider& input) {
  if (input.ConsumeBool()) {
    const auto bytes = input.ConsumeBytes<std::uint8_t>(input.ConsumeIntegralInRange<std::size_t>(0, 512));
    return std::vector<int>(bytes.begin(), bytes.end());
  }
  const std::size_t count = input.ConsumeIntegralInRange<std::size_t>(0, 2 * SysExReceiver::kMaxMessageBytes);
  return std::vector<int>(count, input.ConsumeIntegral<std::uint8_t>());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  core::LogCapture quiet;
  FuzzedDataProvider input(data, size);
  SysExReceiver receiver;
  Model model;
  while (input.remaining_bytes() > 0) {
    const std::vector<int> block = nextBlock(input);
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
