#include "models/midi/file_name.h"

#include <cstdint>
#include <utility>
#include <vector>

#include "models/midi/sysex.h"
#include "models/midi/utf8.h"

namespace midi {

namespace {

constexpr int kNoFileIndex = 0x7F;

bool isHighSurrogate(char32_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool isLowSurrogate(char32_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

// The packed name as text: unpack, pair the bytes (low byte first) into UTF-16 code
// units and decode those.
std::string convert(const Bytes& data) {
  const std::vector<std::uint8_t> bytes = MidiUtil::decode7bitData(data);
  const std::size_t units = bytes.size() / 2;
  // Each unit (or pair) comes out as at most 3 bytes per unit, a last odd byte as 3;
  // written in place and cut to length, as names are read by the thousand.
  std::string text(3 * units + 3, '\0');
  std::size_t length = 0;
  const auto unitAt = [&bytes](std::size_t i) {
    return static_cast<char32_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
  };
  for (std::size_t i = 0; i < units; ++i) {
    const char32_t unit = unitAt(i);
    if (isHighSurrogate(unit) && i + 1 < units && isLowSurrogate(unitAt(i + 1))) {
      const char32_t low = unitAt(++i);
      length += encodeUtf8(0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00), text.data() + length);
    } else {
      // A lone surrogate comes out as U+FFFD.
      length += encodeUtf8(unit, text.data() + length);
    }
  }
  if (bytes.size() % 2 != 0) length += encodeUtf8(kReplacementCharacter, text.data() + length);
  text.resize(length);
  return text;
}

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
