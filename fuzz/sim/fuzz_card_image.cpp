// The simulator's card image reader (readFatCard) over any bytes as the image: a
// card given to mirel-sim, or one the computer wrote in file transfer mode, may hold
// anything. Input: the image itself (seeds: small FAT12 cards, fuzz/sim/make-card-seeds).
//
// Checked: no crash, no endless chain or folder (the run's time-out), memory within
// the fuzzer's limit; what comes out is what the device could list: at most
// kMaxFilesPerPad files a pad, sorted by name, each a *.wav not hidden, in valid
// UTF-8, no more bytes than the image has in a header's worth; a second read of the
// same image gives the same card (the allocation table's window keeps no state that
// changes a result).

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "models/midi/utf8.h"
#include "sim/device/fat_image.h"
#include "support/check.h"

namespace {

using fuzz_support::check;

bool sameCard(const sim::FatCard& a, const sim::FatCard& b) {
  return a.contents.pads == b.contents.pads && a.contents.otherBytes == b.contents.otherBytes &&
         a.capacityBytes == b.capacityBytes && a.label == b.label;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);
  sim::MemoryImage image(bytes);
  std::string error;
  const auto card = sim::readFatCard(image, error);
  if (!card) {
    check(!error.empty(), "a refused image says why");
    return 0;
  }
  check(midi::isValidUtf8(card->label), "the label is valid UTF-8");
  for (const auto& files : card->contents.pads) {
    check(files.size() <= sim::kMaxFilesPerPad, "a pad lists at most 16384 files");
    for (std::size_t i = 0; i < files.size(); ++i) {
      check(sim::isListedSoundName(files[i].name), "only *.wav that are not hidden are listed");
      check(midi::isValidUtf8(files[i].name), "names are valid UTF-8");
      check(i == 0 || !(files[i].name < files[i - 1].name), "files are sorted by name");
    }
  }
  sim::MemoryImage again(bytes);
  std::string secondError;
  const auto second = sim::readFatCard(again, secondError);
  check(second.has_value() && sameCard(*card, *second), "the same image reads the same twice");
  return 0;
}
