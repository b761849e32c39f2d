// The portable part of the Windows backend: names and interface paths from UTF-16,
// handle ids, and what the input callback does with each driver message.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "midi_connection/native/backends/winmm/winmm_logic.h"
#include "midi_connection/native/handle_id.h"

namespace midi_connection::winmm {
namespace {

using Bytes = std::vector<std::uint8_t>;

// `utf16` is the input and may hold broken surrogates or an embedded zero; `utf8` is the exact
// byte sequence expected from it.
struct Utf16Case {
  const char* name;
  std::u16string utf16;
  std::string utf8;
  friend std::ostream& operator<<(std::ostream& out, const Utf16Case& c) { return out << c.name; }
};

class Utf16Test : public ::testing::TestWithParam<Utf16Case> {};

TEST_P(Utf16Test, ConvertsToUtf8) { EXPECT_EQ(utf8FromUtf16(GetParam().utf16), GetParam().utf8); }

INSTANTIATE_TEST_SUITE_P(
    Texts, Utf16Test,
    ::testing::Values(Utf16Case{"Ascii", u"Mirel Editor", "Mirel Editor"},
                      Utf16Case{"TwoBytes", u"\u00e9", "\xc3\xa9"},
                      Utf16Case{"ThreeBytes", u"\u30df\u30ec\u30eb", "\xe3\x83\x9f\xe3\x83\xac\xe3\x83\xab"},
                      Utf16Case{"SurrogatePair", u"\U0001F3B9", "\xf0\x9f\x8e\xb9"},
                      Utf16Case{"LoneHighSurrogate", std::u16string{u'a', char16_t{0xD83C}, u'b'}, "a\xef\xbf\xbd" "b"},
                      Utf16Case{"LoneLowSurrogate", std::u16string{char16_t{0xDF39}}, "\xef\xbf\xbd"},
                      Utf16Case{"HighSurrogateAtEnd", std::u16string{char16_t{0xD83C}}, "\xef\xbf\xbd"},
                      Utf16Case{"StopsAtZero", std::u16string{u'M', u'\0', u'x'}, "M"},
                      Utf16Case{"Empty", u"", ""}),
    [](const ::testing::TestParamInfo<Utf16Case>& param) { return std::string(param.param.name); });

// The limit counts UTF-8 bytes, not UTF-16 units, and a name that is too long yields no value
// instead of a shortened one.
TEST(ProductNameTest, FitsOnlyWithSixtyThreeBytesOrFewer) {
  EXPECT_EQ(productName(std::u16string(63, u'a')), std::string(63, 'a'));
  EXPECT_EQ(productName(std::u16string(64, u'a')), std::nullopt);
  // Three bytes each in UTF-8: 21 characters fit, 22 do not.
  EXPECT_EQ(productName(std::u16string(21, u'\u30df'))->size(), 63u);
  // 22 characters of three bytes make 66 bytes, over the limit although there are far fewer than
  // 63 units.
  EXPECT_EQ(productName(std::u16string(22, u'\u30df')), std::nullopt);
  // szPname is a fixed array: what follows the terminating zero does not count.
  std::u16string padded = u"MIDIIN3 (Mirel)";
  // Fills the array up to 32 units with zeros. Conversion ends at the first zero, so the 15
  // visible characters come back without padding.
  padded.resize(32, u'\0');
  EXPECT_EQ(productName(padded), "MIDIIN3 (Mirel)");
}

// `path` is the second argument of `makeHandleId`: an interface path, a short suffix such as `#2`,
// or empty.
struct HandleIdCase {
  const char* name;
  std::string portName;
  std::string path;
  std::string handleId;
  friend std::ostream& operator<<(std::ostream& out, const HandleIdCase& c) { return out << c.name; }
};

class HandleIdTest : public ::testing::TestWithParam<HandleIdCase> {};

TEST_P(HandleIdTest, IsTheNameFollowedByTheInterfacePart) {
  EXPECT_EQ(makeHandleId(GetParam().portName, GetParam().path), GetParam().handleId);
}

// All 50 characters differ, so a part cut from the wrong offset cannot pass by chance.
const std::string kPath50 = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMN";  // 50 bytes

// Up to 49 bytes the path is appended whole. From 50 bytes on, only the 41 bytes at offsets 8 to
// 48 are used, so the 50-byte and the 100-byte path give the same id, 5 + 41 = 46 bytes long.
INSTANTIATE_TEST_SUITE_P(
    Paths, HandleIdTest,
    ::testing::Values(HandleIdCase{"NoPath", "Mirel", "", "Mirel"},
                      HandleIdCase{"ShortPathWhole", "Mirel", "#2", "Mirel#2"},
                      HandleIdCase{"FortyNineBytesWhole", "Mirel", kPath50.substr(0, 49), "Mirel" + kPath50.substr(0, 49)},
                      HandleIdCase{"FiftyBytesFromEight", "Mirel", kPath50, "Mirel" + kPath50.substr(8, 41)},
                      HandleIdCase{"LongPathFromEight", "Mirel", kPath50 + kPath50, "Mirel" + kPath50.substr(8, 41)}),
    [](const ::testing::TestParamInfo<HandleIdCase>& param) { return std::string(param.param.name); });

// Each step resets `b` and changes one byte at an edge of the window: 8 and 48 lie inside and
// change the id, 7 and 49 lie outside and do not. The parameterised tests run under the prefix
// `Paths/`, so this plain test can share their suite name.
TEST(HandleIdTest, OnlyBytesEightToFortyEightTellPortsApart) {
  std::string a = kPath50;
  std::string b = kPath50;
  b[8] = '#';
  EXPECT_NE(makeHandleId("Mirel", a), makeHandleId("Mirel", b));
  b = kPath50;
  b[48] = '#';
  EXPECT_NE(makeHandleId("Mirel", a), makeHandleId("Mirel", b));
  b = kPath50;
  b[7] = '#';
  EXPECT_EQ(makeHandleId("Mirel", a), makeHandleId("Mirel", b));
  b = kPath50;
  b[49] = '#';
  EXPECT_EQ(makeHandleId("Mirel", a), makeHandleId("Mirel", b));
}

// `param1` carries the packed bytes of a short message and `bytesRecorded` the fill level of a
// long one. `block` is what the callback should deliver, and `requeue` tells whether the buffer
// goes back to the driver.
struct DriverCase {
  const char* name;
  std::uint32_t message;
  std::uint64_t param1;
  std::uint32_t bytesRecorded;
  Bytes block;
  bool requeue;
  friend std::ostream& operator<<(std::ostream& out, const DriverCase& c) { return out << c.name; }
};

class DriverInputTest : public ::testing::TestWithParam<DriverCase> {};

TEST_P(DriverInputTest, DeliversAndRequeues) {
  std::array<std::uint8_t, kReceiveBufferBytes> buffer{};
  // The buffer holds its own offsets modulo 256, so a block that starts at the wrong place shows
  // up in the comparison.
  for (std::size_t i = 0; i < buffer.size(); ++i) buffer[i] = static_cast<std::uint8_t>(i);
  std::array<std::uint8_t, 3> shortMessage{};
  const InputAction action =
      onDriverInput(GetParam().message, GetParam().param1, buffer, GetParam().bytesRecorded, shortMessage);
  EXPECT_EQ(Bytes(action.block.begin(), action.block.end()), GetParam().block);
  EXPECT_EQ(action.requeue, GetParam().requeue);
}

// Yields the pattern that the test writes into the receive buffer. The cast wraps at 256, which
// the rows with 512 bytes rely on.
Bytes firstBytes(std::size_t n) {
  Bytes bytes(n);
  for (std::size_t i = 0; i < n; ++i) bytes[i] = static_cast<std::uint8_t>(i);
  return bytes;
}

// Short messages are unpacked from the lowest byte up: 0x00403C90 gives 90 3C 40. Three bytes come
// out whatever the status, so shorter messages end in zeros. A recorded length of 100000 is cut to
// the 512 bytes the buffer has. Resetting a Windows MIDI input returns its pending buffers empty,
// and queueing those again would keep the device from closing. The error row carries a valid note
// in `param1`, yet delivers nothing, because the message code decides.
INSTANTIATE_TEST_SUITE_P(
    Messages, DriverInputTest,
    ::testing::Values(
        DriverCase{"NoteOn", kMimData, 0x00403C90, 0, {0x90, 0x3C, 0x40}, false},
        DriverCase{"TwoByteMessagePadded", kMimData, 0x000005C0, 0, {0xC0, 0x05, 0x00}, false},
        DriverCase{"OneByteMessagePadded", kMimData, 0x000000F8, 0, {0xF8, 0x00, 0x00}, false},
        DriverCase{"HighBitsIgnored", kMimData, 0xFFFFFFFF00403C90ull, 0, {0x90, 0x3C, 0x40}, false},
        DriverCase{"LongData", kMimLongData, 0, 176, firstBytes(176), true},
        DriverCase{"FullBuffer", kMimLongData, 0, 512, firstBytes(512), true},
        DriverCase{"OverfullBufferIsClamped", kMimLongData, 0, 100000, firstBytes(512), true},
        DriverCase{"EmptyBufferAfterResetIsNotQueuedAgain", kMimLongData, 0, 0, {}, false},
        DriverCase{"OpenIgnored", kMimOpen, 0, 0, {}, false}, DriverCase{"CloseIgnored", kMimClose, 0, 0, {}, false},
        DriverCase{"ErrorIgnored", 0x3C5, 0x00403C90, 0, {}, false}),
    [](const ::testing::TestParamInfo<DriverCase>& param) { return std::string(param.param.name); });

// A driver that fills the one queued buffer from a long message, returning it each
// time it is full or the message has ended.
TEST(DriverInputTest, LongSysExArrivesInBlocksOfTheBufferSize) {
  // 1200 bytes need two full buffers of 512 and a last one of 176. Only the outer ends carry F0
  // and F7, so the middle block has neither.
  Bytes sysex(1200, 0x11);
  sysex.front() = 0xF0;
  sysex.back() = 0xF7;
  std::array<std::uint8_t, kReceiveBufferBytes> buffer{};
  std::array<std::uint8_t, 3> shortMessage{};
  bool queued = true;
  std::vector<Bytes> blocks;
  std::size_t offset = 0;
  while (offset < sysex.size()) {
    // `queued` stands for the driver's single buffer. If the callback did not ask for it back
    // after a full block, the rest of the message would have nowhere to go.
    ASSERT_TRUE(queued) << "the driver has no buffer to fill at byte " << offset;
    const std::size_t n = std::min(buffer.size(), sysex.size() - offset);
    std::copy_n(sysex.begin() + static_cast<std::ptrdiff_t>(offset), n, buffer.begin());
    offset += n;
    const InputAction action = onDriverInput(kMimLongData, 0, buffer, static_cast<std::uint32_t>(n), shortMessage);
    // The block is copied at once because the next pass overwrites the receive buffer.
    blocks.emplace_back(action.block.begin(), action.block.end());
    queued = action.requeue;
  }
  ASSERT_EQ(blocks.size(), 3u);
  EXPECT_EQ(blocks[0].size(), 512u);
  EXPECT_EQ(blocks[1].size(), 512u);
  EXPECT_EQ(blocks[2].size(), 176u);
  Bytes joined;
  // Joining the blocks in order of arrival must restore the message, with no byte added or lost at
  // the seams.
  for (const Bytes& block : blocks) joined.insert(joined.end(), block.begin(), block.end());
  EXPECT_EQ(joined, sysex);
}

}  // namespace
}  // namespace midi_connection::winmm
