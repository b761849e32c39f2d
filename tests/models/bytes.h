#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace models_test {

// Bytes written as hex text, "F0 52 00 00 2B F7" → {0xF0, 0x52, 0x00, 0x00, 0x2B, 0xF7}.
// Spaces separate the bytes; anything else is a mistake in the test itself.
inline std::vector<int> hex(std::string_view text) {
  std::vector<int> bytes;
  std::istringstream in{std::string(text)};
  std::string token;
  while (in >> token) bytes.push_back(std::stoi(token, nullptr, 16));
  return bytes;
}

// `bytes` followed by `tail`.
inline std::vector<int> concat(std::vector<int> bytes, const std::vector<int>& tail) {
  bytes.insert(bytes.end(), tail.begin(), tail.end());
  return bytes;
}

// `count` copies of `value`.
inline std::vector<int> repeat(int value, std::size_t count) { return std::vector<int>(count, value); }


// Names each row of a parameterised table after its `name` field.
struct RowName {
  template <class Row>
  std::string operator()(const testing::TestParamInfo<Row>& row) const {
    return row.param.name;
  }
};

}  // namespace models_test
