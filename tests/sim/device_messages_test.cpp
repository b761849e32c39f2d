/*
 * Checks the simulator's message builders and parsers against literal wire bytes and against the
 * parsers in models/ that the tests call the editor's. The sim_bytes helpers turn hex text into
 * bytes and back, so an expected message reads as it travels. Many built messages are checked
 * twice, as bytes and by reading them back, because a round trip alone would miss a mistake shared
 * by both sides. The last test changes a Device, builds its global dump and compares the parsed
 * dump with the device's own getters.
 */
#include "sim/responder/device_messages.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <limits>

#include "models/midi/identity.h"
#include "models/midi/sysex.h"
#include "models/parameter/global_setting_dump.h"
#include "models/parameter/respondence.h"
#include "sim/device/device.h"
#include "sim_bytes.h"

namespace sim {
namespace {

using parameter::AdvPatchDataType;
using parameter::ParameterType;
using sim_test::hex;
using sim_test::text;

std::vector<std::uint8_t> u8(const std::vector<int>& bytes) { return {bytes.begin(), bytes.end()}; }

TEST(SevenBitPacking, PacksTheHighBitsIntoEachGroupsHeader) {
  // A header byte precedes each run of up to seven data bytes and holds their top bits, the first
  // byte's in bit 6. E9 is the third byte, so its top bit goes to bit 4: header 10, then 69.
  EXPECT_EQ(text(encode7bitData(u8(hex("41 00 E9 00")))), "10 41 00 69 00");
  // Nine bytes make two groups. 90 and F0 stand first and seventh, giving 40 + 01 = 41; the short
  // second group has its own header 00 and no padding.
  EXPECT_EQ(text(encode7bitData(u8(hex("90 20 30 40 50 60 F0 01 02")))), "41 10 20 30 40 50 60 70 00 01 02");
  EXPECT_TRUE(encode7bitData({}).empty());
}

TEST(SevenBitPacking, TheEditorUnpacksEveryLengthBackToTheSameBytes) {
  for (std::size_t length = 0; length <= 30; ++length) {
    std::vector<std::uint8_t> bytes;
    // The cast wraps modulo 256, so the bytes run 85, CE, 17 and mix set and clear top bits.
    // Lengths up to 30 end the last group at each possible fill.
    for (std::size_t i = 0; i < length; ++i) bytes.push_back(static_cast<std::uint8_t>(i * 73 + 0x85));
    const auto packed = encode7bitData(bytes);
    EXPECT_EQ(midi::MidiUtil::decode7bitData(packed), bytes) << "length " << length;
    EXPECT_TRUE(std::all_of(packed.begin(), packed.end(), [](int b) { return b >= 0 && b <= 0x7F; }));
  }
}

// One row: fileName is UTF-8 and block the expected bytes: the index in two 7-bit bytes, high
// first, the length in two, low first, then the packed UTF-16LE name. Index 200 is 1 * 128 + 72,
// so 01 48. The length counts packed bytes: "f200" has 8 plus 2 headers, so 0A 00.
struct FileNameCase {
  std::string name;
  int index;
  std::string fileName;
  std::string block;
};

class FileNameBlocks : public testing::TestWithParam<FileNameCase> {};

TEST_P(FileNameBlocks, AreTheDeviceBytesAndReadBackAsTheName) {
  const midi::FileName built = buildFileName(GetParam().index, GetParam().fileName);
  EXPECT_EQ(text(built.build()), GetParam().block);
  EXPECT_EQ(built.name(), GetParam().fileName);
}

// F0 9F A5 81 becomes the surrogate pair D83E DD41, stored as 3E D8 41 DD. Its second and fourth
// bytes have the top bit set, so the header is 20 + 08 = 28. No terminator is added, so an empty
// name leaves just index and length.
INSTANTIATE_TEST_SUITE_P(
    Names, FileNameBlocks,
    testing::Values(FileNameCase{"LatinWithAccent", 3, "A\xC3\xA9", "00 03 05 00 10 41 00 69 00"},
                    FileNameCase{"BeyondTheBasicPlane", 0, "\xF0\x9F\xA5\x81", "00 00 05 00 28 3E 58 41 5D"},
                    FileNameCase{"IndexAbove127", 200, "f200", "01 48 0A 00 00 66 00 32 00 30 00 30 00 00"},
                    FileNameCase{"EmptyName", 0, "", "00 00 00 00"}),
    sim_test::RowName{});

TEST(FileNameBlocks, BytesThatAreNotUtf8BecomeTheReplacementCharacter) {
  // FF cannot occur in UTF-8, so U+FFFD takes its place, low byte first, and the rest of the name
  // is kept.
  const auto units = utf16leBytes("a\xFF");
  EXPECT_EQ(text({units.begin(), units.end()}), "61 00 FD FF");
}

TEST(Capacity, TenGroupsOfSevenBitsLeastSignificantFirst) {
  // Group n carries bits 7n to 7n + 6. Bit 34 is 4 * 7 + 6, so it is bit 6 of group 4, value 40.
  // Ten groups give 70 bits, enough for the largest 64-bit value below.
  const auto groups = encodeCapacity(std::uint64_t{1} << 34).bytes();
  EXPECT_EQ(text({groups.begin(), groups.end()}), "00 00 00 00 40 00 00 00 00 00");
  for (const std::uint64_t bytes : {std::uint64_t{0}, std::uint64_t{31'914'983'424}, std::uint64_t{1} << 40,
                                    std::numeric_limits<std::uint64_t>::max()}) {
    EXPECT_TRUE(midi::parseSdCardCapacity(encodeCapacity(bytes)) == bytes);
  }
}

midi::SdCardCapacity zero() { return midi::SdCardCapacity({}); }

TEST(SdCardReply, UsesTheShortFormUpTo127Hours) {
  const midi::SdCardRemainSend reply(1, 2, 30, 5, zero(), zero());
  const auto message = buildSdCardRemainSend(reply);
  EXPECT_EQ(text(message), "F0 52 00 00 67 00 01 02 1E 05 " + sim_test::repeat("00", 20) + " F7");
  EXPECT_EQ(midi::parseSdCardRemainSend(message), reply);
  // 127 still fits one 7-bit byte: 7 leading bytes, 3 for the time, 20 for two capacities and the
  // closing F7 make 31.
  EXPECT_EQ(buildSdCardRemainSend(midi::SdCardRemainSend(1, 127, 0, 0, zero(), zero())).size(), 31u);
}

TEST(SdCardReply, SplitsHoursBeyond127IntoHundredsAndTheRest) {
  const midi::SdCardRemainSend reply(1, 144, 0, 7, zero(), zero());
  const auto message = buildSdCardRemainSend(reply);
  // The split is by 100, not 128: 144 hours are 1 and 44, sent as 01 2C, which makes the message
  // one byte longer.
  EXPECT_EQ(text(message), "F0 52 00 00 67 00 01 01 2C 00 07 " + sim_test::repeat("00", 20) + " F7");
  EXPECT_EQ(midi::parseSdCardRemainSend(message), reply);
  // 128 is the first value that needs the long form, sent as 1 and 28.
  EXPECT_EQ(midi::parseSdCardRemainSend(buildSdCardRemainSend(midi::SdCardRemainSend(1, 128, 1, 2, zero(), zero())))
                ->hours(),
            128);
}

TEST(IdentityReply, IsTheDeviceReplyTheEditorAccepts) {
  const auto reply = buildIdentityReply(midi::DeviceType::mirel, "0110");
  // The version travels as four ASCII characters, 30 31 31 30 for "0110". The two models differ in
  // the byte 0B or 0D.
  EXPECT_EQ(text(reply), "F0 7E 00 06 02 52 72 00 0B 00 30 31 31 30 F7");
  EXPECT_TRUE(midi::AppSysEx::checkIdentityReply(reply).has_value());
  EXPECT_EQ(text(buildIdentityReply(midi::DeviceType::mirelMax, "0100")), "F0 7E 00 06 02 52 72 00 0D 00 30 31 30 30 F7");
}

TEST(IdentityReply, OfAnotherMakerIsRefusedByTheEditor) {
  // The last argument replaces the maker byte 52. Apart from the version text nothing else differs
  // from the accepted reply.
  const auto reply = buildIdentityReply(midi::DeviceType::mirel, "0111", 0x41);
  EXPECT_EQ(text(reply), "F0 7E 00 06 02 41 72 00 0B 00 30 31 31 31 F7");
  EXPECT_FALSE(midi::AppSysEx::checkIdentityReply(reply).has_value());
}

TEST(DeviceMessages, AcknowledgementDumpAndVersionRequestAreTheDeviceBytes) {
  EXPECT_EQ(text(buildRespondence(ParameterType::batteryType)), "F0 52 00 00 00 01 F7");
  EXPECT_EQ(parameter::parseRespondence(buildRespondence(ParameterType::errorRes))->parameterType(),
            ParameterType::errorRes);
  const auto dump = buildAdvPatchDataDump(AdvPatchDataType::fileNum, {1, 0, 5});
  // The byte after 45 is the data type, 00 for fileNum; the three data bytes follow unchanged.
  EXPECT_EQ(text(dump), "F0 52 00 00 45 00 01 00 05 F7");
  EXPECT_EQ(parameter::parseAdvPatchDataDump(dump)->data(), parameter::AdvPatchData(parameter::FileNumData(1, 0, 5)));
  EXPECT_EQ(text(buildAppVersionRequest()), "F0 52 00 00 46 05 F7");
  EXPECT_EQ(parameter::parseAdvPatchDataDumpReq(buildAppVersionRequest()), AdvPatchDataType::appVersion);
}

struct RecogniseCase {
  std::string name;
  std::string bytes;
  bool identityRequest;
};

class IdentityRequests : public testing::TestWithParam<RecogniseCase> {};

TEST_P(IdentityRequests, AreRecognisedForThisDeviceOrAll) {
  EXPECT_EQ(isIdentityRequest(hex(GetParam().bytes)), GetParam().identityRequest);
}

// The third byte must be this device's 00 or the broadcast 7F. The length must match exactly too:
// an extra byte or a missing F7 is refused.
INSTANTIATE_TEST_SUITE_P(Requests, IdentityRequests,
                         testing::Values(RecogniseCase{"ThisDevice", "F0 7E 00 06 01 F7", true},
                                         RecogniseCase{"AllDevices", "F0 7E 7F 06 01 F7", true},
                                         RecogniseCase{"OtherDevice", "F0 7E 01 06 01 F7", false},
                                         RecogniseCase{"Reply", "F0 7E 00 06 02 F7", false},
                                         RecogniseCase{"Surplus", "F0 7E 00 06 01 00 F7", false},
                                         RecogniseCase{"Truncated", "F0 7E 00 06 01", false}),
                         sim_test::RowName{});

TEST(EditorMessages, AnswerAndVersionReportAreRead) {
  EXPECT_EQ(parseDialogYesNo(hex("F0 52 00 00 31 12 03 01 F7")), (std::array<int, 2>{3, 1}));
  EXPECT_EQ(parseDialogYesNo(hex("F0 52 00 00 31 12 03 F7")), std::nullopt);
  EXPECT_EQ(parseDialogYesNo(hex("F0 52 00 00 31 13 03 01 F7")), std::nullopt);
  // Each number is two 7-bit bytes, low first, so 02 01 is 2 + 1 * 128 = 130. With one byte short
  // the whole report is refused.
  EXPECT_EQ(parseAppVersionReport(hex("F0 52 00 00 45 05 01 00 02 00 03 00 02 01 F7")),
            (std::array<int, 4>{1, 2, 3, 130}));
  EXPECT_EQ(parseAppVersionReport(hex("F0 52 00 00 45 05 01 00 02 00 03 00 02 F7")), std::nullopt);
}

TEST(GlobalSettingDump, TheEditorReadsBackEveryFieldOfBothModels) {
  for (const auto model : {midi::DeviceType::mirel, midi::DeviceType::mirelMax}) {
    Device device(sim_test::model(model));
    ASSERT_EQ(device.changeSetting(ParameterType::batteryType, std::nullopt, 2), Outcome::accepted);
    ASSERT_EQ(device.changeSetting(ParameterType::soundPadLevel, 3, 12), Outcome::accepted);
    ASSERT_EQ(device.changeSetting(ParameterType::midiChannel, std::nullopt, 15), Outcome::accepted);
    // Parameters lie two to an effect, so effect 4, parameter 0 is index 4 * 2 + 0 = 8, the one
    // checked below.
    ASSERT_EQ(device.setEfxParam(4, 0, 2000), Outcome::accepted);
    ASSERT_EQ(device.setAuxPrePost(model.channelCount() - 1, 2, 0), Outcome::accepted);
    ASSERT_EQ(device.setMidiNote(2, 0, 1), Outcome::accepted);
    ASSERT_FALSE(device.pressPad(1).has_value());
    const auto dump = parameter::parseGlobalSettingDump(buildGlobalSettingDump(device));
    ASSERT_TRUE(dump.has_value()) << model.name();
    // The loop below shows that each dumped key is known and has the right value, but would not
    // notice an absent one; the count does.
    EXPECT_EQ(dump->settings().size(), model == midi::DeviceType::mirel ? 15u : 24u);
    for (const auto& [key, value] : dump->settings()) {
      bool found = false;
      for (const auto& limits : allSettings()) {
        // channels is 0 for a setting without channels. The max makes the loop run once even then,
        // with an empty channel.
        for (int ch = 0; ch < std::max(limits.channels, 1); ++ch) {
          const auto channel = limits.channels ? std::optional<int>(ch) : std::nullopt;
          if (parameter::ParameterTypeExt::getGlobalSettingKey(limits.type, channel) == key) {
            EXPECT_EQ(value, device.setting(limits.type, channel)) << key;
            found = true;
          }
        }
      }
      EXPECT_TRUE(found) << key;
    }
    EXPECT_EQ(dump->setting(ParameterType::batteryType), 2);
    EXPECT_EQ(dump->setting(ParameterType::soundPadLevel, 3), 12);
    EXPECT_EQ(dump->soundPadStates(), (std::array<int, 4>{0, 1, 0, 0}));
    EXPECT_EQ(dump->midiCcNumbers(), device.midiCcNumbers());
    EXPECT_EQ(dump->efxParams(), device.efxParams());
    EXPECT_EQ(dump->efxParams()[8], 2000);
    EXPECT_EQ(dump->soundPadMidiNotes()[2], parameter::SoundPadMidiNote(0, 1));
    // Pad 3 was left alone, so this catches a change to pad 2 that spills into its neighbour.
    EXPECT_EQ(dump->soundPadMidiNotes()[3], parameter::SoundPadMidiNote(41, 0));
    for (std::size_t bus = 0; bus < 3; ++bus) EXPECT_EQ(dump->auxPrePost()[bus], device.auxPrePost()[bus]);
  }
}

}  // namespace
}  // namespace sim
