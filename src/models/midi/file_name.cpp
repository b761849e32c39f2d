#include "models/midi/file_name.h"

#include <cstdint>
#include <utility>
#include <vector>

#include "models/midi/sysex.h"
#include "models/midi/utf8.h"

namespace midi {

namespace {

constexpr int kNoFileIndex = 0x7F;

// The packed name as text: unpack, pair the bytes (low byte first) into UTF-16 code
// units and decode those.
std::string convert(const Bytes& data) { return utf8FromUtf16le(MidiUtil::decode7bitData(data)); }

}  // namespace

FileName::FileName(int indexHigh, int indexLow, int lengthLow, int lengthHigh, Bytes data)
    : indexHigh_(indexHigh),
      indexLow_(indexLow),
      lengthLow_(lengthLow),
      lengthHigh_(lengthHigh),
      data_(std::move(data)),
      name_(convert(data_)) {}

FileName FileName::empty() { return FileName(kNoFileIndex, kNoFileIndex, 0, 0, {}); }

Bytes FileName::build() const {
  Bytes block;
  block.reserve(4 + data_.size());
  block.insert(block.end(), {indexHigh_, indexLow_, lengthLow_, lengthHigh_});
  block.insert(block.end(), data_.begin(), data_.end());
  return block;
}

}  // namespace midi
