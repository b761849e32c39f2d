// parseParameterChange and parseRespondence on any message. A change that parses
// must come back unchanged when built and parsed again.
#include <cstddef>
#include <cstdint>

#include "fuzz_input.h"
#include "models/midi/utf8.h"
#include "models/parameter/parameter_change.h"
#include "models/parameter/respondence.h"

// Tries the message as a parameter change and then as an acknowledgement, independently; a refusal
// by either parser is a valid outcome.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const midi::Message message = models_fuzz::toMessage(data, size);
  if (const auto change = parameter::parseParameterChange(message)) {
    const auto again = parameter::parseParameterChange(parameter::buildParameterChange(*change));
    // Both sides are optionals: if the rebuilt message does not parse, again is empty, differs
    // from the filled change and fails the check.
    models_fuzz::check(again == change, "a parsed change survives build and parse");
    if (const auto* assign = std::get_if<parameter::SoundPadAssignFileNameData>(&change->data())) {
      models_fuzz::check(midi::isValidUtf8(assign->fileName().name()), "file name is UTF-8");
    }
  }
  if (const auto ack = parameter::parseRespondence(message)) {
    // Length comes first because index 5 is read next; 7 bytes give indexes 0 to 6.
    models_fuzz::check(message.size() == 7, "an acknowledgement has 7 bytes");
    models_fuzz::check(ack->parameterType().code() == message[5], "acknowledged type code");
  }
  return 0;
}
