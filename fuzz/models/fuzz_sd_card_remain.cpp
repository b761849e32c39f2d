// parseSdCardRemainSend on any message, and the capacity arithmetic on what it finds.
#include <cstddef>
#include <cstdint>

#include "fuzz_input.h"
#include "models/midi/recorder_editor_message.h"

// Parses the message as a capacity reply, then takes its used and maximum capacities through the
// same steps: to a number, to decimal text and to a scaled value.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const midi::Message message = models_fuzz::toMessage(data, size);
  if (const auto reply = midi::parseSdCardRemainSend(message)) {
    models_fuzz::check(message.size() == 31 || message.size() == 32, "reply has 31 or 32 bytes");
    for (const auto& capacity : {reply->usageCapacity(), reply->maxCapacity()}) {
      const midi::CapacityBytes bytes = midi::parseSdCardCapacity(capacity);
      models_fuzz::check(bytes >> 80 == 0, "ten groups of at most 8 bits");
      const std::string digits = midi::toDecimalString(bytes);
      // The check above keeps the value below 2^80, about 1.2 × 10^24, so its decimal text has at
      // most 25 digits.
      models_fuzz::check(!digits.empty() && digits.size() <= 25, "decimal digits");
      const double gib = midi::capacityIn(bytes, midi::kGibibyte);
      // A NaN would fail this comparison too.
      models_fuzz::check(gib >= 0.0, "capacity is not negative");
      (void)midi::capacityIn(bytes, 3);
    }
  }
  return 0;
}
