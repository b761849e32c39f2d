/*
 * Pins the list of controller numbers offered for mapping: its ends, its ascending order, its
 * labels and the numbers left out.
 */
#include "constants/midi_cc_number_table.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace constants {
namespace {

TEST(MidiCcNumberTable, NotMappedThenEveryOfferedNumberInOrder) {
  const auto& data = MidiCcNumberTable::data;
  // One entry for Not Mapped, then 31 numbers from 1 to 31, 63 from 33 to 95 and 18 from 102 to
  // 119.
  ASSERT_EQ(data.size(), 113u);
  EXPECT_EQ(data.front(), (MidiCcNumber{"Not Mapped", 0}));
  EXPECT_EQ(data[1], (MidiCcNumber{"CC#1", 1}));
  EXPECT_EQ(data.back(), (MidiCcNumber{"CC#119", 119}));
  std::set<int> offered;
  for (std::size_t i = 1; i < data.size(); ++i) {
    EXPECT_EQ(data[i].label, "CC#" + std::to_string(data[i].value)) << i;
    EXPECT_LT(data[i - 1].value, data[i].value) << i;
    offered.insert(data[i].value);
  }
  for (const int never : {32, 96, 97, 98, 99, 100, 101, 120, 127}) EXPECT_EQ(offered.count(never), 0u) << never;
  for (const int n : {31, 33, 95, 102}) EXPECT_EQ(offered.count(n), 1u) << n;
}

}  // namespace
}  // namespace constants
