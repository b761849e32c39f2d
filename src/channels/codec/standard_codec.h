#pragma once

// The standard message codec: how one Value is laid out in bytes.
//
// One type byte, then the payload: 0 null, 1 true, 2 false, 3 int32 (4 bytes),
// 4 int64 (8 bytes), 6 float64 (zero padding up to the next multiple of 8 counted
// from the start of the message, then 8 bytes), 7 text (size, UTF-8 bytes), 8 byte
// array (size, bytes), 12 list (size, elements), 13 map (size, then key and value of
// each entry). Numbers are little-endian. A size below 254 is one byte; up to 0xFFFF
// it is the byte 254 and two bytes; above that the byte 255 and four bytes.
//
// Decoding never reads outside the given bytes and never allocates more than the
// bytes could hold: a declared size larger than what is left is an error before
// anything is reserved. Padding bytes are skipped without being checked, and sizes
// written longer than needed are accepted.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <variant>

#include "channels/codec/value.h"

namespace channels {

// Lists and maps nested deeper than this are refused when decoding, so hostile bytes
// cannot exhaust the stack.
inline constexpr int kMaxDecodeNesting = 64;

// Why decoding failed and at which byte.
struct CodecError {
  std::string reason;
  std::size_t offset = 0;

  // "<reason> at byte <offset>"
  std::string describe() const;
  friend bool operator==(const CodecError&, const CodecError&) = default;
};

// The result of decoding: a T, or the reason there is none.
template <class T>
class Decoded {
 public:
  Decoded(T value) : result_(std::move(value)) {}             // NOLINT: a result reads as its value
  Decoded(CodecError error) : result_(std::move(error)) {}    // NOLINT
  bool ok() const { return result_.index() == 0; }
  // REQUIRES ok()
  const T& value() const& { return std::get<0>(result_); }
  T&& value() && { return std::get<0>(std::move(result_)); }
  // REQUIRES !ok()
  const CodecError& error() const { return std::get<1>(result_); }

 private:
  std::variant<T, CodecError> result_;
};

// Appends `value` to `out`. Float padding is counted from the start of `out`, so
// `out` must hold the message from its first byte.
// REQUIRES: no text, byte array, list or map holds more than 0xFFFFFFFF elements.
void writeValue(Bytes& out, const Value& value);

// A message holding exactly `value`.
Bytes encodeValue(const Value& value);

// Reads values one after another from one message (the method codec reads a name
// and then the arguments from the same bytes).
class ValueReader {
 public:
  explicit ValueReader(std::span<const std::uint8_t> message) : data_(message) {}

  // The next value, or the reason there is none. After an error the reader stays at
  // the failing byte.
  Decoded<Value> read();
  bool atEnd() const { return position_ == data_.size(); }
  std::size_t position() const { return position_; }
  // The one byte at the current position, advancing past it; false at the end.
  bool readByte(std::uint8_t& byte);

 private:
  friend class ValueDecoder;
  std::span<const std::uint8_t> data_;
  std::size_t position_ = 0;
};

// A message that must hold exactly one value and nothing after it.
Decoded<Value> decodeValue(std::span<const std::uint8_t> message);

}  // namespace channels
