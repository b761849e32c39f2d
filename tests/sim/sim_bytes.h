#pragma once

#include <gtest/gtest.h>

#include "support/bytes.h"

#include <cstdint>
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

inline void put16(std::vector<std::uint8_t>& b, unsigned v) {
  b.push_back(static_cast<std::uint8_t>(v & 0xFF));
  b.push_back(static_cast<std::uint8_t>((v >> 8) & 0xFF));
}
inline void put32(std::vector<std::uint8_t>& b, unsigned v) {
  put16(b, v & 0xFFFF);
  put16(b, v >> 16);
}
inline void tag(std::vector<std::uint8_t>& b, const char* id) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(id[i]));
}

// A WAV header: RIFF, optionally an odd-sized LIST chunk, fmt (plain or extensible),
// and the data chunk's header announcing `dataBytes`.
inline std::vector<std::uint8_t> wav(unsigned format, unsigned channels, unsigned rate, unsigned bits, unsigned dataBytes,
                              bool listFirst = false, bool extensible = false) {
  std::vector<std::uint8_t> b;
  tag(b, "RIFF");
  put32(b, 0);
  tag(b, "WAVE");
  if (listFirst) {
    tag(b, "LIST");
    put32(b, 3);
    for (const int x : {1, 2, 3, 0}) b.push_back(static_cast<std::uint8_t>(x));  // 3 bytes and the pad byte
  }
  tag(b, "fmt ");
  put32(b, extensible ? 40 : 16);
  put16(b, extensible ? 0xFFFE : format);
  put16(b, channels);
  put32(b, rate);
  put32(b, rate * channels * bits / 8);
  put16(b, channels * bits / 8);
  put16(b, bits);
  if (extensible) {
    put16(b, 22);
    put16(b, bits);
    put32(b, 3);
    put16(b, format);
    for (int i = 0; i < 14; ++i) b.push_back(0);
  }
  tag(b, "data");
  put32(b, dataBytes);
  return b;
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
