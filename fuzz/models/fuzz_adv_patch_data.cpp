// parseAdvPatchDataDump and parseAdvPatchDataDumpReq on any message.
#include <cstddef>
#include <cstdint>

#include "fuzz_input.h"
#include "models/midi/utf8.h"
#include "models/parameter/adv_patch_data.h"

// Gives one message to both parsers in turn. A refusal is a valid outcome and is skipped; a
// message that parses must report the type code found at its index 5.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const midi::Message message = models_fuzz::toMessage(data, size);
  if (const auto dump = parameter::parseAdvPatchDataDump(message)) {
    models_fuzz::check(dump->type().code() == message[5], "dump type code");
    models_fuzz::check(dump->type() != parameter::AdvPatchDataType::appVersion,
                       "the device's version dump is not parsed");
    // The dump's data is a variant, so the name is checked only when the file name alternative is
    // held.
    if (const auto* file = std::get_if<parameter::FileNameData>(&dump->data())) {
      models_fuzz::check(midi::isValidUtf8(file->fileName().name()), "file name is UTF-8");
    }
    (void)parameter::soundPadNumber(dump->data());
  }
  if (const auto type = parameter::parseAdvPatchDataDumpReq(message)) {
    models_fuzz::check(type->code() == message[5], "request type code");
  }
  return 0;
}
