#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace sim_test {

// Bytes written as hex text: "F0 52 00 00 2B F7" → {0xF0, 0x52, 0x00, 0x00, 0x2B, 0xF7}.
inline std::vector<int> hex(std::string_view text) {
  std::vector<int> bytes;
  std::istringstream in{std::string(text)};
  std::string token;
  while (in >> token) bytes.push_back(std::stoi(token, nullptr, 16));
  return bytes;
}

// The other way: upper-case hex pairs separated by spaces, so failures read like the
// device's bytes.
inline std::string text(const std::vector<int>& bytes) {
  std::string out;
  for (const int b : bytes) {
    char pair[16];
    std::snprintf(pair, sizeof pair, "%s%02X", out.empty() ? "" : " ", static_cast<unsigned>(b));
    out += pair;
  }
  return out;
}

inline std::vector<std::string> texts(const std::vector<std::vector<int>>& blocks) {
  std::vector<std::string> out;
  for (const auto& b : blocks) out.push_back(text(b));
  return out;
}

// `count` copies of the hex byte `pair`, as hex text: repeat("00", 3) = "00 00 00".
inline std::string repeat(std::string_view pair, int count) {
  std::string out;
  for (int i = 0; i < count; ++i) {
    if (i > 0) out += ' ';
    out += pair;
  }
  return out;
}

// Names each row of a parameterised table after its `name` field.
struct RowName {
  template <class Row>
  std::string operator()(const testing::TestParamInfo<Row>& row) const {
    return row.param.name;
  }
};

}  // namespace sim_test

#include "sim/device/device.h"

namespace sim_test {

// Device configurations by what differs from the default (a Mirel with a usable card).
inline sim::DeviceConfig model(midi::DeviceType type) {
  sim::DeviceConfig c;
  c.model = type;
  return c;
}
inline sim::DeviceConfig card(std::optional<sim::CardKind> kind) {
  sim::DeviceConfig c;
  c.card = kind;
  return c;
}
inline sim::DeviceConfig capacity(std::uint64_t bytes) {
  sim::DeviceConfig c;
  c.cardCapacityBytes = bytes;
  return c;
}
inline sim::DeviceConfig firmware(std::string text) {
  sim::DeviceConfig c;
  c.firmware = std::move(text);
  return c;
}
inline sim::DeviceConfig minimumAppVersion(std::array<int, 4> version) {
  sim::DeviceConfig c;
  c.minimumAppVersion = version;
  return c;
}

}  // namespace sim_test
