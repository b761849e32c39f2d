// decode7bitData and FileName on any packed bytes: lengths follow the packing, the
// name is valid UTF-8, and the block is sent back exactly as received.
#include <cstddef>
#include <cstdint>

#include "fuzz_input.h"
#include "models/midi/utf8.h"
#include "models/midi/file_name.h"
#include "models/midi/sysex.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const midi::Bytes packed = models_fuzz::toMessage(data, size);
  const auto decoded = midi::MidiUtil::decode7bitData(packed);
  models_fuzz::check(decoded.size() == packed.size() - (packed.size() + 7) / 8,
                     "one header per group of up to 8");
  const midi::FileName file(1, 2, 3, 4, packed);
  models_fuzz::check(midi::isValidUtf8(file.name()), "file name is UTF-8");
  const midi::Bytes block = file.build();
  models_fuzz::check(block.size() == packed.size() + 4, "block is header and data");
  models_fuzz::check(midi::Bytes(block.begin() + 4, block.end()) == packed, "data sent back as is");
  return 0;
}
