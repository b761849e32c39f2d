// parseGlobalSettingDump on any message: a dump that parses has the shape of one of
// the two models.
#include <cstddef>
#include <cstdint>

#include "fuzz_input.h"
#include "models/parameter/global_setting_dump.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const midi::Message message = models_fuzz::toMessage(data, size);
  if (const auto dump = parameter::parseGlobalSettingDump(message)) {
    const bool max = dump->midiCcNumbers().size() == 94;
    models_fuzz::check(max || dump->midiCcNumbers().size() == 66, "CC table of a model");
    models_fuzz::check(dump->settings().size() == (max ? 24u : 15u), "settings of the model");
    for (const auto& list : dump->auxPrePost()) {
      models_fuzz::check(list.size() == (max ? 8u : 6u), "one aux state per channel");
    }
  }
  return 0;
}
