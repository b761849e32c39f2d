/*
 * Helpers for the model tests that build byte lists as `int` vectors, so that a list can also hold
 * values outside the byte range.
 */
#pragma once

#include <gtest/gtest.h>

#include "support/bytes.h"

#include <cstdint>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace models_test {

using test_support::hex;
using test_support::RowName;

// `bytes` followed by `tail`.
inline std::vector<int> concat(std::vector<int> bytes, const std::vector<int>& tail) {
  // `bytes` is a copy, so the caller's list stays unchanged.
  bytes.insert(bytes.end(), tail.begin(), tail.end());
  return bytes;
}

// `count` copies of `value`.
inline std::vector<int> repeat(int value, std::size_t count) { return std::vector<int>(count, value); }


}  // namespace models_test
