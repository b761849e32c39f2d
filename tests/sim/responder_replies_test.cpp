// The device's answer to each kind of request, byte for byte.
#include "sim/responder/responder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "sim/responder/session.h"
#include "sim_bytes.h"

namespace sim {
namespace {

using sim_test::hex;
using sim_test::repeat;
using sim_test::texts;
using testing::ElementsAre;
using testing::IsEmpty;

AudioFile playable(std::string name, Millis lengthMs = 500) {
  return AudioFile{std::move(name), 48000, 24, false, 2, lengthMs, 1000};
}

// Pad 0: 201 files f000 … f200; pad 1: A, AB, AC, Aé; pad 2: one; pad 3: none.
CardContents testCard() {
  CardContents card;
  // With 201 files, both the count and the last index exceed 127, the largest value of one data
  // byte, so each needs two.
  for (int i = 0; i <= 200; ++i) {
    char name[8];
    std::snprintf(name, sizeof name, "f%03d", i);
    card.pads[0].push_back(playable(name));
  }
  // The last name ends in the UTF-8 bytes of é, a character above 7F, which makes the packed name
  // in the replies carry a high bit.
  card.pads[1] = {playable("A"), playable("AB"), playable("AC"), playable("A\xC3\xA9")};
  card.pads[2] = {playable("one")};
  return card;
}

struct ReplyCase {
  std::string name;
  std::string request;
  // In the order the device sends them; an empty list requires silence.
  std::vector<std::string> replies;
};

class Replies : public testing::TestWithParam<ReplyCase> {};

TEST_P(Replies, AreTheDeviceBytes) {
  // A new session for each row keeps an assignment or setting made by one request out of the next
  // row.
  Session device(DeviceConfig{}, testCard());
  EXPECT_EQ(texts(device.receive(hex(GetParam().request))), GetParam().replies);
}

// A Mirel with factory settings, firmware 0111.
const std::string kMirelFactoryDump =
    "F0 52 00 00 2A 03 01 "
    "00 01 01 00 "                  // battery alkaline, auto power off 10 h, MIDI mixer control off, multi-track
    "00 00 00 00 31 31 31 31 "      // play modes one-shot, levels 0 dB
    "00 00 00 00 00 00 00 "         // pads stopped, file transfer off, MIDI out, channel 1
    "01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F 10 11 12 13 14 15 16 17 18 19 1A 1B 1C 1D 1E 1F "
    "21 22 23 24 25 26 27 28 29 2A 2B 2C 2D 2E 2F 30 31 32 33 34 35 36 37 38 39 3A 3B 3C 3D 3E 3F 40 41 42 43 "
    "24 26 28 29 00 00 00 00 "      // pad notes 36 38 40 41, all mapped
    "3C 00 32 00 23 00 37 00 32 00 28 00 5E 02 1E 00 74 03 28 00 "  // effects, delay 350 ms, echo 500 ms
    "00 00 00 00 00 00 00 00 00 00 00 00 01 01 01 01 01 01 "          // aux 1 and 2 pre, aux 3 post
    "F7";

// An accepted change 31 tt is acknowledged with 00 tt and a refused one with 00 40, while a 46
// request that can't be met gets no reply. Counts and indexes are two 7-bit bytes, high first: 01
// 49 is 1 * 128 + 73 = 201. A name's length is low first and counts the packed bytes: f200 is 8
// bytes of UTF-16, sent as groups of 7 and 1 with a byte of high bits before each, so 0A = 10.
INSTANTIATE_TEST_SUITE_P(
    Requests, Replies,
    testing::Values(
        ReplyCase{"IdentityThenVersionRequest", "F0 7E 00 06 01 F7",
                  {"F0 7E 00 06 02 52 72 00 0B 00 30 31 31 31 F7", "F0 52 00 00 46 05 F7"}},
        ReplyCase{"IdentityForAllDevices", "F0 7E 7F 06 01 F7",
                  {"F0 7E 00 06 02 52 72 00 0B 00 30 31 31 31 F7", "F0 52 00 00 46 05 F7"}},
        ReplyCase{"GlobalSettingDump", "F0 52 00 00 2B F7", {kMirelFactoryDump}},
        ReplyCase{"KeepAlive", "F0 52 00 00 31 0B F7", {"F0 52 00 00 00 0B F7"}},
        ReplyCase{"BatteryType", "F0 52 00 00 31 01 02 F7", {"F0 52 00 00 00 01 F7"}},
        ReplyCase{"BatteryTypeOutOfRange", "F0 52 00 00 31 01 03 F7", {"F0 52 00 00 00 40 F7"}},
        ReplyCase{"PadLevel", "F0 52 00 00 31 07 03 31 F7", {"F0 52 00 00 00 07 F7"}},
        ReplyCase{"PadLevelBeyondPlus10dB", "F0 52 00 00 31 07 03 64 F7", {"F0 52 00 00 00 40 F7"}},
        ReplyCase{"DateTime", "F0 52 00 00 31 00 18 03 05 0E 07 09 F7", {"F0 52 00 00 00 00 F7"}},
        ReplyCase{"MidiNote", "F0 52 00 00 31 0F 02 24 00 F7", {"F0 52 00 00 00 0F F7"}},
        ReplyCase{"EffectParameter", "F0 52 00 00 31 13 03 00 68 07 F7", {"F0 52 00 00 00 13 F7"}},
        ReplyCase{"AuxSendPoint", "F0 52 00 00 31 14 05 01 01 F7", {"F0 52 00 00 00 14 F7"}},
        ReplyCase{"AuxSendPointOfChannel7OnMirel", "F0 52 00 00 31 14 06 01 01 F7", {"F0 52 00 00 00 40 F7"}},
        ReplyCase{"MidiCcTable", "F0 52 00 00 31 0E " + repeat("05", 66) + " F7", {"F0 52 00 00 00 0E F7"}},
        ReplyCase{"MidiCcTableOfMirelMaxOnMirel", "F0 52 00 00 31 0E " + repeat("05", 94) + " F7",
                  {"F0 52 00 00 00 40 F7"}},
        ReplyCase{"MirelMaxSettingOnMirel", "F0 52 00 00 31 15 01 F7", {"F0 52 00 00 00 40 F7"}},
        ReplyCase{"PlayButtonOfEmptyPad", "F0 52 00 00 31 08 03 01 F7", {"F0 52 00 00 00 08 F7"}},
        ReplyCase{"UnassignPad", "F0 52 00 00 31 05 02 7F 7F 00 00 F7", {"F0 52 00 00 00 05 F7"}},
        ReplyCase{"AssignFileByItsBlock", "F0 52 00 00 31 05 01 00 03 05 00 10 41 00 69 00 F7",
                  {"F0 52 00 00 00 05 F7"}},
        ReplyCase{"AssignFileNotOnTheCard", "F0 52 00 00 31 05 01 00 07 03 00 00 5A 00 F7",
                  {"F0 52 00 00 00 40 F7"}},
        ReplyCase{"ParameterChangeWithoutType", "F0 52 00 00 31 F7", {"F0 52 00 00 00 40 F7"}},
        ReplyCase{"UnknownParameterType", "F0 52 00 00 31 1D 00 F7", {"F0 52 00 00 00 40 F7"}},
        ReplyCase{"ErrorFromTheEditor", "F0 52 00 00 31 10 03 F7", {"F0 52 00 00 00 40 F7"}},
        ReplyCase{"AnswerWithoutQuestion", "F0 52 00 00 31 12 03 01 F7", {"F0 52 00 00 00 40 F7"}},
        ReplyCase{"VersionReport", "F0 52 00 00 45 05 01 00 02 00 03 00 02 01 F7", {"F0 52 00 00 00 11 F7"}},
        ReplyCase{"FileCount", "F0 52 00 00 46 00 01 F7", {"F0 52 00 00 45 00 01 00 04 F7"}},
        ReplyCase{"FileCountAbove127", "F0 52 00 00 46 00 00 F7", {"F0 52 00 00 45 00 00 01 49 F7"}},
        ReplyCase{"FileCountOfEmptyPad", "F0 52 00 00 46 00 03 F7", {"F0 52 00 00 45 00 03 00 00 F7"}},
        ReplyCase{"FileName", "F0 52 00 00 46 01 01 00 03 F7",
                  {"F0 52 00 00 45 01 01 00 03 05 00 10 41 00 69 00 F7"}},
        ReplyCase{"FileNameAtIndex200", "F0 52 00 00 46 01 00 01 48 F7",
                  {"F0 52 00 00 45 01 00 01 48 0A 00 00 66 00 32 00 30 00 30 00 00 F7"}},
        ReplyCase{"AssignedFile", "F0 52 00 00 46 02 01 F7", {"F0 52 00 00 45 02 01 00 00 03 00 00 41 00 F7"}},
        ReplyCase{"AssignedFileOfEmptyPad", "F0 52 00 00 46 02 03 F7", {"F0 52 00 00 45 02 03 7F 7F 00 00 F7"}},
        ReplyCase{"DefaultMidiCcTable", "F0 52 00 00 46 04 F7",
                  {"F0 52 00 00 45 04 "
                   "01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F 10 11 12 13 14 15 16 17 18 19 1A 1B 1C 1D 1E 1F "
                   "21 22 23 24 25 26 27 28 29 2A 2B 2C 2D 2E 2F 30 31 32 33 34 35 36 37 38 39 3A 3B 3C 3D 3E 3F "
                   "40 41 42 43 F7"}},
        ReplyCase{"FileNameBeyondTheList", "F0 52 00 00 46 01 01 00 04 F7", {}},
        ReplyCase{"FileCountOfPad4", "F0 52 00 00 46 00 04 F7", {}},
        ReplyCase{"FileNameRequestCut", "F0 52 00 00 46 01 01 00 F7", {}},
        ReplyCase{"VersionRequestIsTheDevicesOwn", "F0 52 00 00 46 05 F7", {}},
        ReplyCase{"DumpFromTheEditor", "F0 52 00 00 45 03 00 01 F7", {}},
        ReplyCase{"Acknowledgement", "F0 52 00 00 00 01 F7", {}},
        ReplyCase{"OtherMaker", "F0 41 00 00 31 0B F7", {}},
        ReplyCase{"UniversalOtherThanIdentity", "F0 7E 00 06 02 F7", {}}),
    sim_test::RowName{});

TEST(Replies, MirelMaxIdentityAndDumpLayout) {
  Session device(sim_test::model(midi::DeviceType::mirelMax));
  EXPECT_THAT(texts(device.receive(hex("F0 7E 00 06 01 F7"))),
              ElementsAre("F0 7E 00 06 02 52 72 00 0D 00 30 31 30 30 F7", "F0 52 00 00 46 05 F7"));
  // Setting the monitor point to 01 first makes its byte differ from the 00 after it, so a dump
  // shifted by one is noticed.
  ASSERT_THAT(texts(device.receive(hex("F0 52 00 00 31 19 01 F7"))), ElementsAre("F0 52 00 00 00 19 F7"));
  const auto dump = device.receive(hex("F0 52 00 00 2B F7"));
  ASSERT_EQ(dump.size(), 1u);
  // The size must hold before the fixed offsets below are read, because indexing past the end of a
  // vector is undefined.
  ASSERT_EQ(dump[0].size(), 182u);
  // Bytes 5 and 6 are the payload length, low 7 bits first: 2E 01 is 46 + 128 = 174, the 182 bytes
  // less five of header, these two and the closing F7.
  EXPECT_EQ(sim_test::text({dump[0].begin(), dump[0].begin() + 18}),
            "F0 52 00 00 2A 2E 01 00 01 01 00 01 00 00 00 00 00 00");
  EXPECT_EQ(dump[0][155], 0x01);  // monitor point, as just set
  EXPECT_EQ(dump[0][156], 0x00);  // sub out point
  // Three runs of eight send points, two of 00 and one of 01, where the Mirel's dump has runs of
  // six; with F7 they fill offsets 157 to 181.
  EXPECT_EQ(sim_test::text({dump[0].begin() + 157, dump[0].end()}),
            repeat("00", 16) + " " + repeat("01", 8) + " F7");
}

TEST(Replies, FirmwareTextIsTheIdentityVersion) {
  // Each character of the text is sent as its ASCII code, so 0110 becomes 30 31 31 30.
  Session device(sim_test::firmware("0110"));
  EXPECT_THAT(texts(device.receive(hex("F0 7E 00 06 01 F7"))),
              ElementsAre("F0 7E 00 06 02 52 72 00 0B 00 30 31 31 30 F7", "F0 52 00 00 46 05 F7"));
}

TEST(Replies, SdCardStateInBothForms) {
  CardContents recordings;
  recordings.otherBytes = std::uint64_t{1} << 34;
  Session small(sim_test::capacity(std::uint64_t{1} << 35), recordings);
  // The reply ends with two sizes of ten 7-bit bytes each, lowest first: bytes in use, then
  // capacity. 40 in fifth place is 64 * 2^28 = 2^34, and 01 in sixth place is 2^35.
  EXPECT_THAT(texts(small.receive(hex("F0 52 00 00 67 01 F7"))),
              ElementsAre("F0 52 00 00 67 00 01 04 08 21 00 00 00 00 40 00 00 00 00 00 "
                          "00 00 00 00 00 01 00 00 00 00 F7"));

  Session big(sim_test::capacity(std::uint64_t{1} << 37), CardContents{});
  ASSERT_THAT(texts(big.receive(hex("F0 52 00 00 31 04 01 F7"))), ElementsAre("F0 52 00 00 00 04 F7"));
  // Here four bytes, not three, stand between the card state 01 and the sizes, so the reply is one
  // byte longer. The capacity's 04 in sixth place is 4 * 2^35 = 2^37.
  EXPECT_THAT(texts(big.receive(hex("F0 52 00 00 67 01 F7"))),
              ElementsAre("F0 52 00 00 67 00 01 01 20 21 26 " + repeat("00", 10) +
                          " 00 00 00 00 00 04 00 00 00 00 F7"));

  Session none(sim_test::card(std::nullopt));
  // The byte after 67 00 is the card's state: 00 for none, 01 in the replies above, 02 for invalid
  // below. In these two replies the rest is zero.
  EXPECT_THAT(texts(none.receive(hex("F0 52 00 00 67 01 F7"))),
              ElementsAre("F0 52 00 00 67 00 00 00 00 00 " + repeat("00", 20) + " F7"));
  Session invalid(sim_test::card(CardKind::invalid));
  EXPECT_THAT(texts(invalid.receive(hex("F0 52 00 00 67 01 F7"))),
              ElementsAre("F0 52 00 00 67 00 02 00 00 00 " + repeat("00", 20) + " F7"));
}

TEST(Replies, OnlyTheRequestForTheSdCardIsAnswered) {
  Session device;
  // The device's own answer carries 00 after 67; the request must carry 01 there.
  EXPECT_THAT(device.receive(hex("F0 52 00 00 67 00 F7")), IsEmpty());
  EXPECT_THAT(device.receive(hex("F0 52 00 00 67 F7")), IsEmpty());
}

TEST(Replies, WithoutACardThePadsHaveNoFiles) {
  Session device(sim_test::card(std::nullopt));
  EXPECT_THAT(texts(device.receive(hex("F0 52 00 00 46 00 00 F7"))), ElementsAre("F0 52 00 00 45 00 00 00 00 F7"));
  // 7F 7F in place of an index, with length 00 00, means that no file is assigned; the same block
  // sent in a change unassigns a pad.
  EXPECT_THAT(texts(device.receive(hex("F0 52 00 00 46 02 00 F7"))),
              ElementsAre("F0 52 00 00 45 02 00 7F 7F 00 00 F7"));
}

TEST(Replies, AnAssignedFileIsReportedWithItsIndexAndName) {
  Session device(DeviceConfig{}, testCard());
  // Before this change pad 1 reports index 0 and the name A, as the AssignedFile row shows, so the
  // later reply depends on the assignment. In UTF-16 é is E9 00: E9 travels as 69, and its top bit
  // goes into the leading 10, where bit 6 belongs to the first byte and bit 4 to the third.
  ASSERT_THAT(texts(device.receive(hex("F0 52 00 00 31 05 01 00 03 05 00 10 41 00 69 00 F7"))),
              ElementsAre("F0 52 00 00 00 05 F7"));
  EXPECT_THAT(texts(device.receive(hex("F0 52 00 00 46 02 01 F7"))),
              ElementsAre("F0 52 00 00 45 02 01 00 03 05 00 10 41 00 69 00 F7"));
}

TEST(Replies, TheEditorsVersionIsRefusedBelowTheMinimum) {
  Session device(sim_test::minimumAppVersion({1, 3, 0, 0}));
  // Each part of the version is two 7-bit bytes, low first, so this is 1.2.3.130. The second part
  // decides, 2 being below 3, however large the later ones are. The refusal is followed by a
  // second message, 31 10 05.
  EXPECT_THAT(texts(device.receive(hex("F0 52 00 00 45 05 01 00 02 00 03 00 02 01 F7"))),
              ElementsAre("F0 52 00 00 00 40 F7", "F0 52 00 00 31 10 05 F7"));
  EXPECT_THAT(texts(device.receive(hex("F0 52 00 00 45 05 01 00 03 00 00 00 00 00 F7"))),
              ElementsAre("F0 52 00 00 00 11 F7"));
}

}  // namespace
}  // namespace sim
