/*
 * Turns a Value into message bytes and back. writeValue visits the stored alternative, appends its
 * type byte and payload to one growing buffer, and calls itself for list elements and map entries.
 * Decoding goes through ValueReader, which holds the bytes and the position; ValueDecoder does the
 * recursive work and moves that position forward. A failure puts the position back to the type
 * byte of the value that failed, and enclosing lists and maps pass the error up unchanged. The two
 * directions must agree on type bytes, size forms and padding, so they have to change together.
 */
#include "channels/codec/standard_codec.h"

#include <bit>
#include <cassert>
#include <limits>
#include <type_traits>

namespace channels {

namespace {

// These numbers are the wire format, so changing one breaks the exchange with a side that uses the
// old number. The decoder refuses the gaps, such as 5, as unknown.
enum TypeByte : std::uint8_t {
  kNull = 0,
  kTrue = 1,
  kFalse = 2,
  kInt32 = 3,
  kInt64 = 4,
  kFloat64 = 6,
  kText = 7,
  kBytes = 8,
  kList = 12,
  kMap = 13,
};

// 254 and 255 serve as marks, so 253 is the largest size that fits in one byte.
constexpr std::size_t kOneByteSizeLimit = 254;  // sizes below it take one byte
constexpr std::uint8_t kTwoByteSizeMark = 254;
constexpr std::uint8_t kFourByteSizeMark = 255;

// Emits the low byte first: 0x01020304 becomes 04 03 02 01. U must be unsigned so that the right
// shift brings in zeros.
template <class U>
void writeLittleEndian(Bytes& out, U value) {
  static_assert(std::is_unsigned_v<U>);
  for (std::size_t i = 0; i < sizeof(U); ++i) {
    out.push_back(static_cast<std::uint8_t>(value & 0xFFu));
    value = static_cast<U>(value >> 8);
  }
}

// Picks the shortest form that fits: 253 becomes FD, 254 becomes FE FE 00, and 70000 (0x11170)
// becomes FF 70 11 01 00.
void writeSize(Bytes& out, std::size_t size) {
  assert(size <= std::numeric_limits<std::uint32_t>::max());
  if (size < kOneByteSizeLimit) {
    out.push_back(static_cast<std::uint8_t>(size));
  } else if (size <= 0xFFFF) {
    out.push_back(kTwoByteSizeMark);
    writeLittleEndian(out, static_cast<std::uint16_t>(size));
  } else {
    out.push_back(kFourByteSizeMark);
    writeLittleEndian(out, static_cast<std::uint32_t>(size));
  }
}

// In a message that holds one double, the type byte leaves the size at 1, so 7 zeros follow and
// the number starts at byte 8, which makes 16 bytes in all. A size that is already a multiple gets
// no padding.
void writeAlignment(Bytes& out, std::size_t alignment) {
  const std::size_t misalignment = out.size() % alignment;
  if (misalignment != 0) out.insert(out.end(), alignment - misalignment, std::uint8_t{0});
}

}  // namespace

std::string CodecError::describe() const { return reason + " at byte " + std::to_string(offset); }

void writeValue(Bytes& out, const Value& value) {
  std::visit(
      [&out](const auto& v) {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, std::monostate>) {
          out.push_back(kNull);
        } else if constexpr (std::is_same_v<T, bool>) {
          out.push_back(v ? kTrue : kFalse);
        } else if constexpr (std::is_same_v<T, std::int32_t>) {
          out.push_back(kInt32);
          writeLittleEndian(out, static_cast<std::uint32_t>(v));
        } else if constexpr (std::is_same_v<T, std::int64_t>) {
          out.push_back(kInt64);
          writeLittleEndian(out, static_cast<std::uint64_t>(v));
        } else if constexpr (std::is_same_v<T, double>) {
          out.push_back(kFloat64);
          writeAlignment(out, 8);
          writeLittleEndian(out, std::bit_cast<std::uint64_t>(v));
        } else if constexpr (std::is_same_v<T, std::string>) {
          out.push_back(kText);
          writeSize(out, v.size());
          out.insert(out.end(), v.begin(), v.end());
        } else if constexpr (std::is_same_v<T, Bytes>) {
          out.push_back(kBytes);
          writeSize(out, v.size());
          out.insert(out.end(), v.begin(), v.end());
        } else if constexpr (std::is_same_v<T, ValueList>) {
          out.push_back(kList);
          writeSize(out, v.size());
          for (const Value& element : v) writeValue(out, element);
        } else {
          // Makes a new alternative in Storage a compile error here until it gets its own branch.
          static_assert(std::is_same_v<T, ValueMap>);
          out.push_back(kMap);
          writeSize(out, v.size());
          for (const auto& [key, entry] : v) {
            writeValue(out, key);
            writeValue(out, entry);
          }
        }
      },
      value.storage());
}

Bytes encodeValue(const Value& value) {
  Bytes out;
  writeValue(out, value);
  return out;
}

bool ValueReader::readByte(std::uint8_t& byte) {
  if (position_ >= data_.size()) return false;
  byte = data_[position_++];
  return true;
}

// The recursive part of ValueReader::read. Every read checks the bytes left first.
class ValueDecoder {
 public:
  explicit ValueDecoder(ValueReader& reader) : r_(reader) {}

  // `start` is the offset of the type byte, and a failure of this value reports it even when the
  // bytes ran out later in the payload. `depth` counts the lists and maps around this value.
  Decoded<Value> value(int depth) {
    const std::size_t start = r_.position_;
    std::uint8_t type = 0;
    if (!r_.readByte(type)) return fail("missing type byte", start);
    switch (type) {
      case kNull:
        return Value();
      case kTrue:
        return Value(true);
      case kFalse:
        return Value(false);
      case kInt32: {
        std::uint32_t bits = 0;
        if (!fixed(bits)) return fail("truncated int32", start);
        return Value(static_cast<std::int32_t>(bits));
      }
      case kInt64: {
        std::uint64_t bits = 0;
        if (!fixed(bits)) return fail("truncated int64", start);
        return Value(static_cast<std::int64_t>(bits));
      }
      case kFloat64: {
        // The position is already past the type byte, as out.size() was when writing. At position
        // 13 the remainder is 5, so 3 bytes are skipped and the number starts at 16.
        const std::size_t misalignment = r_.position_ % 8;
        const std::size_t padding = misalignment == 0 ? 0 : 8 - misalignment;
        std::uint64_t bits = 0;
        if (left() < padding) return fail("truncated float64 padding", start);
        r_.position_ += padding;
        if (!fixed(bits)) return fail("truncated float64", start);
        return Value(std::bit_cast<double>(bits));
      }
      case kText:
      case kBytes: {
        std::size_t size = 0;
        if (!readSize(size)) return fail("truncated size", start);
        if (size > left()) return fail("size " + std::to_string(size) + " exceeds the remaining bytes", start);
        const auto first = r_.data_.begin() + static_cast<std::ptrdiff_t>(r_.position_);
        const auto last = first + static_cast<std::ptrdiff_t>(size);
        r_.position_ += size;
        if (type == kText) return Value(std::string(first, last));
        return Value(Bytes(first, last));
      }
      case kList: {
        // The outermost value has depth 0, so 64 lists or maps inside each other are accepted and
        // the 65th is refused. Plain values at depth 64 still decode.
        if (depth >= kMaxDecodeNesting) return fail("nesting too deep", start);
        std::size_t size = 0;
        if (!readSize(size)) return fail("truncated size", start);
        // Every element takes at least its type byte.
        if (size > left()) return fail("list size " + std::to_string(size) + " exceeds the remaining bytes", start);
        ValueList list;
        list.reserve(size);
        for (std::size_t i = 0; i < size; ++i) {
          auto element = value(depth + 1);
          // The failed element has already set the position and the offset, so its error is
          // returned as it is; calling fail here would report the start of the list instead.
          if (!element.ok()) return element;
          list.push_back(std::move(element).value());
        }
        return Value(std::move(list));
      }
      case kMap: {
        if (depth >= kMaxDecodeNesting) return fail("nesting too deep", start);
        std::size_t size = 0;
        if (!readSize(size)) return fail("truncated size", start);
        // Every entry takes at least the type bytes of its key and its value.
        if (size > left() / 2) return fail("map size " + std::to_string(size) + " exceeds the remaining bytes", start);
        ValueMap map;
        map.reserve(size);
        for (std::size_t i = 0; i < size; ++i) {
          auto key = value(depth + 1);
          if (!key.ok()) return key;
          auto entry = value(depth + 1);
          if (!entry.ok()) return entry;
          map.emplace_back(std::move(key).value(), std::move(entry).value());
        }
        return Value(std::move(map));
      }
      default:
        return fail("unknown type byte " + std::to_string(type), start);
    }
  }

 private:
  // The position never passes data_.size(), so this subtraction cannot wrap. Code that advances
  // the position must compare with this first.
  std::size_t left() const { return r_.data_.size() - r_.position_; }

  Decoded<Value> fail(std::string reason, std::size_t start) {
    r_.position_ = start;
    return CodecError{std::move(reason), start};
  }

  template <class U>
  bool fixed(U& out) {
    if (left() < sizeof(U)) return false;
    U v = 0;
    // Each byte is widened to U before the shift, because an int would be too narrow for the upper
    // bytes of a 64-bit number.
    for (std::size_t i = 0; i < sizeof(U); ++i) v = static_cast<U>(v | static_cast<U>(U{r_.data_[r_.position_ + i]} << (8 * i)));
    r_.position_ += sizeof(U);
    out = v;
    return true;
  }

  bool readSize(std::size_t& size) {
    std::uint8_t first = 0;
    if (!r_.readByte(first)) return false;
    if (first < kOneByteSizeLimit) {
      size = first;
      return true;
    }
    if (first == kTwoByteSizeMark) {
      std::uint16_t v = 0;
      if (!fixed(v)) return false;
      size = v;
      return true;
    }
    std::uint32_t v = 0;
    if (!fixed(v)) return false;
    size = v;
    return true;
  }

  ValueReader& r_;
};

Decoded<Value> ValueReader::read() { return ValueDecoder(*this).value(0); }

Decoded<Value> decodeValue(std::span<const std::uint8_t> message) {
  ValueReader reader(message);
  auto value = reader.read();
  if (!value.ok()) return value;
  // The bytes 00 00, for example, read as null and then fail here at byte 1.
  if (!reader.atEnd()) return CodecError{"unexpected bytes after the value", reader.position()};
  return value;
}

}  // namespace channels
