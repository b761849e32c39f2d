#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace test_support {

// Bytes written as hex text: "F0 52 00 00 2B F7" → {0xF0, 0x52, 0x00, 0x00, 0x2B, 0xF7}.
// Spaces separate the bytes; anything else is a mistake in the test itself.
inline std::vector<int> hex(std::string_view text) {
  std::vector<int> bytes;
  std::istringstream in{std::string(text)};
  std::string token;
  while (in >> token) bytes.push_back(std::stoi(token, nullptr, 16));
  return bytes;
}

// The other way: upper-case hex pairs separated by spaces, so failures read like the
// device's bytes.
inline std::string hexText(const std::vector<int>& bytes) {
  std::string out;
  for (const int b : bytes) {
    char pair[16];
    std::snprintf(pair, sizeof pair, "%s%02X", out.empty() ? "" : " ", static_cast<unsigned>(b));
    out += pair;
  }
  return out;
}

inline std::vector<std::string> hexTexts(const std::vector<std::vector<int>>& blocks) {
  std::vector<std::string> out;
  for (const auto& b : blocks) out.push_back(hexText(b));
  return out;
}

// Names each row of a parameterised table after its `name` field.
struct RowName {
  template <class Row>
  std::string operator()(const testing::TestParamInfo<Row>& row) const {
    return row.param.name;
  }
};

}  // namespace test_support
