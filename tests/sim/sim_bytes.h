#pragma once

#include <gtest/gtest.h>

#include "support/bytes.h"

#include <cstdio>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace sim_test {

using test_support::hex;
using test_support::RowName;
inline std::string text(const std::vector<int>& bytes) { return test_support::hexText(bytes); }
inline std::vector<std::string> texts(const std::vector<std::vector<int>>& blocks) { return test_support::hexTexts(blocks); }

// `count` copies of the hex byte `pair`, as hex text: repeat("00", 3) = "00 00 00".
inline std::string repeat(std::string_view pair, int count) {
  std::string out;
  for (int i = 0; i < count; ++i) {
    if (i > 0) out += ' ';
    out += pair;
  }
  return out;
}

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
