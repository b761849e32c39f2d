// What the monitor says each message means: one row per kind of message the editor and
// the device exchange, both directions, and the blocks that are not one whole message.

#include "providers/monitor/message_meaning.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/bytes.h"

namespace monitor {
namespace {

using test_support::hex;

// Pairs one block with the exact text expected for it. The name ends up in the test's name, and
// the bytes may hold one message, several, a fragment or nothing at all.
struct Row {
  std::string name;
  // Held as int so that a row can carry a value no byte can hold: ValueBeyondAByte passes 1FF and
  // expects 511, which an eight-bit element would have cut to FF, or 255.
  std::vector<int> bytes;
  // Compared in full, so wording, spacing and units count. A message's length includes F0 and F7:
  // ChangeOfTheWrongSize has five bytes up to the function, five after it and F7, hence 11 bytes.
  std::string meaning;
};

// googletest uses this operator to print a row when a test fails; without it the report would show
// raw object bytes. It has to stay in Row's own namespace to be found.
std::ostream& operator<<(std::ostream& out, const Row& row) { return out << row.name; }

// F0 52 00 00 <function> <head…> then `fill` zero bytes, then F7.
std::vector<int> withZeros(const std::string& head, std::size_t fill) {
  // The head must come without F7. The message is as long as the head plus the fill plus one: 7 +
  // 174 + 1 = 182 bytes for the mirelMax dump, 7 + 131 + 1 = 139 for the mirel dump.
  auto bytes = hex(head);
  // Zeros will do, because the texts expected for these rows state a size or a count of entries
  // and none of the values.
  bytes.insert(bytes.end(), fill, 0);
  // Without the closing F7 the block would read as the start of a message, as in the
  // StartOfAMessage row.
  bytes.push_back(0xF7);
  return bytes;
}

// The SD card report of 31 bytes: status, remaining time, used and total capacity.
std::vector<int> sdCardReport(const std::string& statusAndTime) {
  // The argument must be exactly four bytes: 6 + 4 + 20 + 1 = 31. In 01 02 1E 05 the first byte is
  // the status and the rest is 2 h, 30 min, 5 s. Used and total take ten bytes each, seven bits
  // per byte with the lowest first: 40 in the fifth byte is 64 * 2^28 = 2^34 bytes, or 16 GiB, and
  // 01 in the sixth is 2^35 bytes, or 32 GiB.
  return hex("F0 52 00 00 67 00 " + statusAndTime + " 00 00 00 00 40 00 00 00 00 00 00 00 00 00 00 01 00 00 00 00 F7");
}

// The order of two seven-bit halves differs by field. An effect value has its low half first: 68
// 07 is 104 + 7 * 128 = 1000, and 02 01 in the version report is 2 + 128 = 130. A file number or
// count has its high half first: 01 05 is 128 + 5 = 133. In a file name, 05 00 is the length of
// the rest, and 10 carries the top bits of 41 00 69 00. It turns 69 into E9, which gives the
// UTF-16 text "Aé".
const Row kRows[] = {
    // The identity exchange.
    {"IdentityRequest", hex("F0 7E 00 06 01 F7"), "identity request"},
    {"IdentityReplyMirel", hex("F0 7E 00 06 02 52 72 00 0B 00 30 31 31 30 F7"), "identity reply mirel, firmware 1.10"},
    {"IdentityReplyMirelMax", hex("F0 7E 00 06 02 52 72 00 0D 00 30 31 30 30 F7"),
     "identity reply mirelMax, firmware 1.00"},
    {"IdentityReplyOfAnotherModel", hex("F0 7E 00 06 02 52 72 00 0C 00 30 31 30 30 F7"),
     "identity reply of another device"},
    // Global setting dump.
    {"GlobalSettingDumpRequest", hex("F0 52 00 00 2B F7"), "global setting dump request"},
    {"GlobalSettingDumpMirelMax", withZeros("F0 52 00 00 2A 2E 01", 174), "global setting dump, 182 bytes"},
    {"GlobalSettingDumpMirel", withZeros("F0 52 00 00 2A 03 01", 131), "global setting dump, 139 bytes"},
    {"GlobalSettingDumpTooShort", withZeros("F0 52 00 00 2A 03 01", 130),
     "global setting dump not understood, 138 bytes"},
    // Parameter changes, each data layout.
    {"CommonSetting", hex("F0 52 00 00 31 01 02 F7"), "parameter change batteryType = 2"},
    {"ChannelSetting", hex("F0 52 00 00 31 07 03 64 F7"), "parameter change soundPadLevel pad 4 = 100"},
    {"KeepAlive", hex("F0 52 00 00 31 0B F7"), "parameter change keepAlive"},
    {"FactoryReset", hex("F0 52 00 00 31 0A F7"), "parameter change factoryReset"},
    {"DateTime", hex("F0 52 00 00 31 00 18 03 05 0E 07 09 F7"), "parameter change dateTime = 24-03-05 14:07:09"},
    {"AssignFile", hex("F0 52 00 00 31 05 02 00 03 05 00 10 41 00 69 00 F7"),
     "parameter change soundPadAssignFileName pad 3 = file 3 \"Aé\""},
    {"UnassignFile", hex("F0 52 00 00 31 05 01 7F 7F 00 00 F7"), "parameter change soundPadAssignFileName pad 2 = no file"},
    {"MidiCcTable", withZeros("F0 52 00 00 31 0E", 66), "parameter change midiCCNumber, 66 CC numbers"},
    {"MidiNote", hex("F0 52 00 00 31 0F 01 24 00 F7"), "parameter change soundPadMidiNote pad 2 = note 36"},
    {"NoMidiNote", hex("F0 52 00 00 31 0F 02 00 01 F7"), "parameter change soundPadMidiNote pad 3 = no note"},
    {"EffectParameter", hex("F0 52 00 00 31 13 01 00 68 07 F7"), "parameter change efxParam effect 1 parameter 0 = 1000"},
    {"AuxSendPoint", hex("F0 52 00 00 31 14 02 01 01 F7"), "parameter change auxPrePost channel 2 bus 1 = post"},
    {"DeviceError", hex("F0 52 00 00 31 10 05 F7"), "parameter change error = 5"},
    {"AnswerToAQuestion", hex("F0 52 00 00 31 12 06 01 F7"), "parameter change dialogYesNo question 6 = yes"},
    {"ChangeOfTheWrongSize", hex("F0 52 00 00 31 14 02 01 01 00 F7"),
     "parameter change auxPrePost not understood, 11 bytes"},
    {"ChangeOfAnUnknownType", hex("F0 52 00 00 31 1F 00 F7"), "parameter change not understood, 8 bytes"},
    {"ValueBeyondAByte", hex("F0 52 00 00 31 01 1FF F7"), "parameter change batteryType = 511"},
    // Acknowledgements.
    {"AcknowledgedKeepAlive", hex("F0 52 00 00 00 0B F7"), "acknowledgement keepAlive"},
    {"AcknowledgedVersion", hex("F0 52 00 00 00 11 F7"), "acknowledgement appVersion"},
    {"Rejected", hex("F0 52 00 00 00 40 F7"), "rejection (errorRes)"},
    {"AcknowledgementOfUnknownType", hex("F0 52 00 00 00 1F F7"), "acknowledgement not understood, 7 bytes"},
    // Advanced patch data: requests both ways, the version report, every dump.
    {"FileCountRequest", hex("F0 52 00 00 46 00 01 F7"), "patch data request fileNum pad 2"},
    {"FileNameRequest", hex("F0 52 00 00 46 01 02 01 05 F7"), "patch data request fileName pad 3 file 133"},
    {"AssignedFileRequest", hex("F0 52 00 00 46 02 03 F7"), "patch data request assignFileName pad 4"},
    {"DefaultCcTableRequest", hex("F0 52 00 00 46 04 F7"), "patch data request midiCCNumberDefault"},
    {"DeviceAsksForTheVersion", hex("F0 52 00 00 46 05 F7"), "patch data request appVersion"},
    {"RequestOfAnUnknownType", hex("F0 52 00 00 46 0E F7"), "patch data request not understood, 7 bytes"},
    {"VersionReport", hex("F0 52 00 00 45 05 01 00 02 00 03 00 02 01 F7"), "version report 1.2.3.130"},
    {"FileCount", hex("F0 52 00 00 45 00 01 01 05 F7"), "patch data fileNum pad 2: 133 files"},
    {"FileName", hex("F0 52 00 00 45 01 00 00 03 05 00 10 41 00 69 00 F7"), "patch data fileName pad 1: file 3 \"Aé\""},
    {"AssignedFileName", hex("F0 52 00 00 45 02 03 7F 7F 00 00 F7"), "patch data assignFileName pad 4: no file"},
    {"PadPlays", hex("F0 52 00 00 45 03 02 01 F7"), "patch data soundPadState pad 3: play"},
    {"DefaultCcTable", withZeros("F0 52 00 00 45 04", 94), "patch data midiCCNumberDefault, 94 CC numbers"},
    {"CardInserted", hex("F0 52 00 00 45 06 01 F7"), "patch data sdInsertedState: 1"},
    {"EffectParameterDump", hex("F0 52 00 00 45 07 01 00 68 07 F7"), "patch data efxParam effect 1 parameter 0 = 1000"},
    {"AuxSendPointDump", hex("F0 52 00 00 45 08 02 01 00 F7"), "patch data auxPrePost channel 2 bus 1 = pre"},
    {"QuickTestProgress", hex("F0 52 00 00 45 09 32 14 28 F7"),
     "patch data sdQuickTestProgress: 50, average 20, max 40"},
    {"FullTestProgressValueOnly", hex("F0 52 00 00 45 0C 32 F7"), "patch data sdFullTestProgress: 50"},
    {"QuickTestPassed", hex("F0 52 00 00 45 0A 01 F7"), "patch data sdQuickTestResult: passed"},
    {"FullTestFailed", hex("F0 52 00 00 45 0D 00 F7"), "patch data sdFullTestResult: failed (0)"},
    {"FullTestTime", hex("F0 52 00 00 45 0B 02 05 F7"), "patch data sdFullTestTime: 2 h 05 min"},
    {"DumpWithoutData", hex("F0 52 00 00 45 06 F7"), "patch data sdInsertedState not understood, 7 bytes"},
    {"VersionDumpFromTheDevice", hex("F0 52 00 00 45 05 00 F7"), "patch data appVersion not understood, 8 bytes"},
    // SD card.
    {"SdCardRequest", hex("F0 52 00 00 67 01 F7"), "SD card request"},
    {"SdCardReport", sdCardReport("01 02 1E 05"), "SD card report: 2:30:05 recording time left, 16.0 of 32.0 GiB used"},
    {"SdCardInvalid", sdCardReport("02 00 00 00"), "SD card report: invalid card"},
    {"NoSdCard", sdCardReport("00 00 00 00"), "SD card report: no card"},
    {"SdCardReplyOfTheWrongSize", withZeros("F0 52 00 00 67 00", 26), "SD card message not understood, 33 bytes"},
    // Anything else.
    {"UnknownFunction", hex("F0 52 00 00 7A 01 F7"), "unknown message 7A, 7 bytes"},
    {"OtherSysEx", hex("F0 00 F7"), "other SysEx message, 3 bytes"},
    // Blocks that are not one whole message.
    {"TwoMessagesInOneBlock", hex("F0 52 00 00 00 0B F7 F0 52 00 00 31 01 02 F7"),
     "acknowledgement keepAlive; parameter change batteryType = 2"},
    {"MessageAfterStrayBytes", hex("01 02 F0 52 00 00 2B F7"),
     "global setting dump request; and 2 bytes outside a message"},
    {"StartOfAMessage", hex("F0 52 00 00 2A 2E"), "start of a message, 6 bytes"},
    {"EndOfAMessage", hex("00 00 F7"), "end of a message, 3 bytes"},
    {"ShortMidiMessage", hex("90 3C 64"), "MIDI message 90, 3 bytes"},
    {"StrayBytes", hex("01 02 03 04"), "bytes outside a message, 4 bytes"},
    {"EmptyBlock", {}, "empty block"},
};

// Each row runs as a test of its own, so one wrong text does not hide the others.
class MessageMeaningTest : public ::testing::TestWithParam<Row> {};

// One call covers both the splitting of a block and the meaning of its parts. Messages are told in
// block order, joined by semicolons, and bytes outside them are counted at the end even if they
// came first, as in MessageAfterStrayBytes.
TEST_P(MessageMeaningTest, SaysWhatTheMessageMeans) { EXPECT_EQ(describeBlock(GetParam().bytes), GetParam().meaning); }

// googletest needs the generated names to be unique and made of letters, digits and underscores,
// so a new row's name must keep to that.
INSTANTIATE_TEST_SUITE_P(EveryKind, MessageMeaningTest, ::testing::ValuesIn(kRows), test_support::RowName{});

// Type 0B counts under function 31, as the change, and under function 00, as its acknowledgement.
// The function, the type and the length all have to fit.
TEST(KeepAliveTest, OnlyTheKeepAliveAndItsAcknowledgementAreKeepAlives) {
  EXPECT_TRUE(isKeepAlive(hex("F0 52 00 00 31 0B F7")));
  EXPECT_TRUE(isKeepAlive(hex("F0 52 00 00 00 0B F7")));
  EXPECT_FALSE(isKeepAlive(hex("F0 52 00 00 00 01 F7")));      // another acknowledgement
  EXPECT_FALSE(isKeepAlive(hex("F0 52 00 00 31 0B 00 F7")));   // not what the editor sends
  EXPECT_FALSE(isKeepAlive(hex("F0 52 00 00 31 0A F7")));      // factory reset
  // An empty block has no function byte to look at and must simply give false.
  EXPECT_FALSE(isKeepAlive({}));
}

}  // namespace
}  // namespace monitor
