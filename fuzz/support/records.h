#pragma once

// Fuzz input as a list of records, easy to write as seeds and to mutate:
//   <kind: 1 byte> <size: 2 bytes, low byte first> <payload: size bytes>
// A record cut short by the end of the input keeps what there is. What a kind means
// is up to each target (usually kind % its number of actions).

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace fuzz_support {

struct Record {
  std::uint8_t kind = 0;
  std::span<const std::uint8_t> payload;

  // The payload's bytes from `offset` as an unsigned number, low byte first; missing
  // bytes count as 0.
  std::uint64_t number(std::size_t offset, std::size_t bytes) const {
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < bytes && offset + i < payload.size(); ++i) {
      value |= std::uint64_t{payload[offset + i]} << (8 * i);
    }
    return value;
  }
  // The payload from `offset` on (empty past its end).
  std::span<const std::uint8_t> rest(std::size_t offset) const {
    return offset < payload.size() ? payload.subspan(offset) : std::span<const std::uint8_t>();
  }
};

class Records {
 public:
  Records(const std::uint8_t* data, std::size_t size) : input_(data, size) {}

  std::optional<Record> next() {
    if (input_.empty()) return std::nullopt;
    Record record;
    record.kind = input_[0];
    const std::size_t size = (input_.size() > 1 ? input_[1] : 0u) | (input_.size() > 2 ? std::size_t{input_[2]} << 8 : 0u);
    input_ = input_.subspan(std::min<std::size_t>(3, input_.size()));
    record.payload = input_.first(std::min(size, input_.size()));
    input_ = input_.subspan(record.payload.size());
    return record;
  }

 private:
  std::span<const std::uint8_t> input_;
};

}  // namespace fuzz_support
