// checkIdentityReply and the version text formatting on any message.
#include <cstddef>
#include <cstdint>

#include "fuzz_input.h"
#include "models/midi/utf8.h"
#include "models/midi/identity.h"

// Runs two identity checks on the same message, each free to refuse it; only what they accept is
// examined.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const midi::Message message = models_fuzz::toMessage(data, size);
  if (const auto parsed = midi::SysEx::parseIdentityReply(message)) {
    const midi::IdentityReply formatted = midi::formatVersionStr(*parsed);
    models_fuzz::check(midi::isValidUtf8(formatted.version()), "version text is UTF-8");
  }
  // This takes the raw message again, so it runs even when the parse above found nothing.
  if (const auto reply = midi::AppSysEx::checkIdentityReply(message)) {
    models_fuzz::check(reply->deviceType().has_value(), "an accepted reply names a model");
  }
  return 0;
}
