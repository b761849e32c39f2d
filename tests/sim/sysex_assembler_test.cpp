/*
 * Checks how raw MIDI input is cut into complete SysEx messages. Each table row feeds its blocks
 * in turn to one assembler and compares everything the feeds returned with the expected list, so
 * what is kept between blocks counts. Separate tests cover the reset and the size limit.
 */
#include "sim/responder/sysex_assembler.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "sim_bytes.h"

namespace sim {
namespace {

using sim_test::hex;
using sim_test::texts;
using testing::ElementsAre;
using testing::IsEmpty;

struct AssemblyCase {
  std::string name;
  std::vector<std::string> blocks;
  std::vector<std::string> messages;
};

class Assembly : public testing::TestWithParam<AssemblyCase> {};

TEST_P(Assembly, YieldsTheCompleteMessages) {
  SysExAssembler assembler;
  std::vector<midi::Message> complete;
  for (const auto& block : GetParam().blocks) {
    for (auto& m : assembler.feed(hex(block))) complete.push_back(std::move(m));
  }
  EXPECT_EQ(texts(complete), GetParam().messages);
}

// F8 and FE inside a message are left out and it goes on, but the status byte 90 drops it: the F7
// that follows later finds no message open. The value 100 is hex for 256, too large for a byte.
INSTANTIATE_TEST_SUITE_P(
    Blocks, Assembly,
    testing::Values(
        AssemblyCase{"OneMessage", {"F0 7E 00 06 01 F7"}, {"F0 7E 00 06 01 F7"}},
        AssemblyCase{"SplitAcrossBlocks", {"F0 52 00", "00 31", "0B F7"}, {"F0 52 00 00 31 0B F7"}},
        AssemblyCase{"TwoInOneBlock", {"F0 52 00 00 2B F7 F0 52 00 00 31 0B F7"},
                     {"F0 52 00 00 2B F7", "F0 52 00 00 31 0B F7"}},
        AssemblyCase{"RealTimeBytesInside", {"F0 52 F8 00 00 FE 2B F7"}, {"F0 52 00 00 2B F7"}},
        AssemblyCase{"ShortMessagesAround", {"90 3C 64", "F0 52 00 00 2B F7", "B0 07 64"}, {"F0 52 00 00 2B F7"}},
        AssemblyCase{"StatusByteDropsTheUnfinished", {"F0 52 00 90 3C 64 00 2B F7"}, {}},
        AssemblyCase{"NewStartDropsTheUnfinished", {"F0 52 00 00 31", "F0 52 00 00 2B F7"}, {"F0 52 00 00 2B F7"}},
        AssemblyCase{"EndWithoutStart", {"52 00 00 2B F7"}, {}},
        AssemblyCase{"StrayDataBytes", {"11 22 33", "F0 7E 00 06 01 F7"}, {"F0 7E 00 06 01 F7"}},
        AssemblyCase{"ValueThatIsNoByte", {"F0 52 100 00 2B F7"}, {}}),
    sim_test::RowName{});

TEST(Assembly, ResetForgetsTheUnfinishedMessage) {
  SysExAssembler assembler;
  EXPECT_THAT(assembler.feed(hex("F0 52 00")), IsEmpty());
  // Without the reset the two feeds would join into F0 52 00 00 2B F7, a complete message.
  assembler.reset();
  EXPECT_THAT(assembler.feed(hex("00 2B F7")), IsEmpty());
}

TEST(Assembly, AnEndlessMessageIsDroppedAtItsLimit) {
  SysExAssembler assembler;
  std::vector<int> endless{0xF0};
  // The filler 01 is plain data, so only the length can end this message before its F7.
  endless.resize(SysExAssembler::kMaxMessageBytes + 10, 0x01);
  endless.push_back(0xF7);
  EXPECT_THAT(assembler.feed(endless), IsEmpty());
  // The same assembler must take a normal message again after the drop.
  EXPECT_THAT(texts(assembler.feed(hex("F0 52 00 00 2B F7"))), ElementsAre("F0 52 00 00 2B F7"));
}

}  // namespace
}  // namespace sim
