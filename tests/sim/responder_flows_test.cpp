// What the device does over several messages and virtual time, byte for byte.
#include "sim/responder/responder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "models/parameter/adv_patch_data.h"
#include "sim/responder/session.h"
#include "sim_bytes.h"

namespace sim {
namespace {

using parameter::ParameterType;
using sim_test::hex;
using sim_test::text;
using sim_test::texts;
using testing::ElementsAre;
using testing::IsEmpty;

const std::string kIdentity = "F0 7E 00 06 01 F7";
// The dump comes back as one message. The tests read single bytes of it by index: 7 is the battery
// type, 11 the USB audio mode, 19 whether pad 0 plays, 23 the file transfer mode.
const std::string kDumpRequest = "F0 52 00 00 2B F7";

std::vector<std::string> send(Session& device, const std::string& bytes) {
  return texts(device.receive(hex(bytes)));
}

// EXPECT is used because ASSERT macros need a function that returns void. After a failed count the
// first message is still returned, or an empty one if none came.
std::vector<int> onlyMessage(const std::vector<midi::Message>& messages) {
  EXPECT_EQ(messages.size(), 1u);
  return messages.empty() ? std::vector<int>{} : messages.front();
}

// --- Factory reset ----------------------------------------------------------------

TEST(FactoryReset, ConfirmedItRestoresTheFactoryDump) {
  // The second device is never changed and serves as the reference for the dump at the end.
  Session device;
  Session factory;
  ASSERT_THAT(send(device, "F0 52 00 00 31 01 02 F7"), ElementsAre("F0 52 00 00 00 01 F7"));
  // Changes an effect parameter as well, so that the reset has more than a plain setting to undo.
  // The value is sent low seven bits first: 0A 00 is 10.
  ASSERT_THAT(send(device, "F0 52 00 00 31 13 00 00 0A 00 F7"), ElementsAre("F0 52 00 00 00 13 F7"));
  // The acknowledgement only says that the request was taken. The message 31 10 03 is a question,
  // and nothing is reset until it is answered.
  EXPECT_THAT(send(device, "F0 52 00 00 31 0A F7"), ElementsAre("F0 52 00 00 00 0A F7", "F0 52 00 00 31 10 03 F7"));
  // An answer names the question and then the option: 03 is the question just asked, 01 means yes.
  EXPECT_THAT(send(device, "F0 52 00 00 31 12 03 01 F7"), ElementsAre("F0 52 00 00 00 12 F7"));
  EXPECT_EQ(send(device, kDumpRequest), send(factory, kDumpRequest));
}

TEST(FactoryReset, DeclinedNothingChanges) {
  Session device;
  ASSERT_THAT(send(device, "F0 52 00 00 31 01 02 F7"), ElementsAre("F0 52 00 00 00 01 F7"));
  ASSERT_THAT(send(device, "F0 52 00 00 31 0A F7"), ElementsAre("F0 52 00 00 00 0A F7", "F0 52 00 00 31 10 03 F7"));
  EXPECT_THAT(send(device, "F0 52 00 00 31 12 03 00 F7"), ElementsAre("F0 52 00 00 00 12 F7"));
  // The battery type is still the 02 set above, not the factory 0.
  EXPECT_EQ(onlyMessage(device.receive(hex(kDumpRequest)))[7], 0x02);
  // The question was answered: a second answer has nothing to answer.
  EXPECT_THAT(send(device, "F0 52 00 00 31 12 03 01 F7"), ElementsAre("F0 52 00 00 00 40 F7"));
}

// Question 03 takes options 00 and 01. Option 02 is refused, and so is an answer to question 06,
// which was not asked. Neither uses up the question, so the proper answer is still accepted
// afterwards.
TEST(FactoryReset, AnAnswerThatIsNoOptionOfTheQuestionIsRefusedAndTheQuestionStays) {
  Session device;
  ASSERT_THAT(send(device, "F0 52 00 00 31 0A F7"), ElementsAre("F0 52 00 00 00 0A F7", "F0 52 00 00 31 10 03 F7"));
  EXPECT_THAT(send(device, "F0 52 00 00 31 12 03 02 F7"), ElementsAre("F0 52 00 00 00 40 F7"));
  EXPECT_THAT(send(device, "F0 52 00 00 31 12 06 01 F7"), ElementsAre("F0 52 00 00 00 40 F7"));
  EXPECT_THAT(send(device, "F0 52 00 00 31 12 03 01 F7"), ElementsAre("F0 52 00 00 00 12 F7"));
}

// --- Recording in progress --------------------------------------------------------

struct RecordingCase {
  std::string name;
  std::string request;
  // A refusal is the general 00 40, followed by 31 10 with the error that gives the reason.
  std::vector<std::string> whileRecording;
  std::vector<std::string> afterwards;
};

class WhileRecording : public testing::TestWithParam<RecordingCase> {};

// The same request goes out twice, during and after the recording, so the only difference between
// the two answers is the recording itself.
TEST_P(WhileRecording, TheDeviceRefusesWithItsError) {
  Session device;
  ASSERT_FALSE(device.device().startRecording().has_value());
  EXPECT_EQ(send(device, GetParam().request), GetParam().whileRecording);
  ASSERT_FALSE(device.device().stopRecording().has_value());
  EXPECT_EQ(send(device, GetParam().request), GetParam().afterwards);
}

// Each refused request has its own error: 00, 02, 0A and 0C. Factory reset and card test still end
// in a message 31 10 afterwards, but then it is their question, 03 or 0E, and follows an
// acknowledgement. The last row shows that recording does not block settings in general.
INSTANTIATE_TEST_SUITE_P(
    Requests, WhileRecording,
    testing::Values(
        RecordingCase{"FileTransferMode", "F0 52 00 00 31 09 01 F7",
                      {"F0 52 00 00 00 40 F7", "F0 52 00 00 31 10 00 F7"}, {"F0 52 00 00 00 09 F7"}},
        RecordingCase{"FactoryReset", "F0 52 00 00 31 0A F7", {"F0 52 00 00 00 40 F7", "F0 52 00 00 31 10 02 F7"},
                      {"F0 52 00 00 00 0A F7", "F0 52 00 00 31 10 03 F7"}},
        RecordingCase{"RecorderMode", "F0 52 00 00 31 04 01 F7", {"F0 52 00 00 00 40 F7", "F0 52 00 00 31 10 0A F7"},
                      {"F0 52 00 00 00 04 F7"}},
        RecordingCase{"SdCardQuickTest", "F0 52 00 00 31 1B 01 F7",
                      {"F0 52 00 00 00 40 F7", "F0 52 00 00 31 10 0C F7"},
                      {"F0 52 00 00 00 1B F7", "F0 52 00 00 31 10 0E F7"}},
        RecordingCase{"OtherSettingsStillChange", "F0 52 00 00 31 01 01 F7", {"F0 52 00 00 00 01 F7"},
                      {"F0 52 00 00 00 01 F7"}}),
    sim_test::RowName{});

// --- SD card tests ---------------------------------------------------------------

TEST(SdCardQuickTest, AskedConfirmedThenProgressEverySecondAndTheResult) {
  // The test starts with the answer to question 0E, not with the request. From then on a step of
  // 10 % comes each second, so the whole run takes ten seconds of virtual time.
  Session device;
  EXPECT_THAT(send(device, "F0 52 00 00 31 1B 01 F7"), ElementsAre("F0 52 00 00 00 1B F7", "F0 52 00 00 31 10 0E F7"));
  EXPECT_THAT(send(device, "F0 52 00 00 31 12 0E 01 F7"), ElementsAre("F0 52 00 00 00 12 F7"));
  EXPECT_THAT(device.advance(999), IsEmpty());
  // The byte after 45 09 is the progress: 0A is 10 %.
  EXPECT_THAT(texts(device.advance(1)), ElementsAre("F0 52 00 00 45 09 0A 0D 39 F7"));
  // Seconds 2 to 9 give eight messages.
  const auto middle = device.advance(8000);
  ASSERT_EQ(middle.size(), 8u);
  for (std::size_t i = 0; i < middle.size(); ++i) {
    const auto progress = parameter::parseAdvPatchDataDump(middle[i]);
    ASSERT_TRUE(progress.has_value());
    EXPECT_EQ(progress->type(), parameter::AdvPatchDataType::sdQuickTestProgress);
    // The first of these is the second step: index 0 gives 20 and index 7 gives 90.
    EXPECT_EQ(std::get<parameter::AdvSdCardTestProgressData>(progress->data()).value(), 20 + 10 * static_cast<int>(i));
  }
  // 64 is 100 %. The result follows at the same moment as a message of its own, where 01 means
  // passed.
  EXPECT_THAT(texts(device.advance(1000)), ElementsAre("F0 52 00 00 45 09 64 09 39 F7", "F0 52 00 00 45 0A 01 F7"));
  // A timer left running after the result would show up within this minute.
  EXPECT_THAT(device.advance(60'000), IsEmpty());
}

TEST(SdCardFullTest, EstimatesItsTimeThenRunsInTwentySteps) {
  // The time estimate 45 0B takes the place of a question message, yet it has to be confirmed like
  // one, as number 0F. The test itself runs on its own short clock: twenty steps of 5 %, 1.5 s
  // apart, so 30 s of virtual time and not the estimated minutes.
  Session device;
  // 31.9 GB written and read back at 25 MB/s: 42 minutes.
  EXPECT_THAT(send(device, "F0 52 00 00 31 1C 01 F7"), ElementsAre("F0 52 00 00 00 1C F7", "F0 52 00 00 45 0B 00 2A F7"));
  EXPECT_THAT(send(device, "F0 52 00 00 31 12 0F 01 F7"), ElementsAre("F0 52 00 00 00 12 F7"));
  EXPECT_THAT(texts(device.advance(1500)), ElementsAre("F0 52 00 00 45 0C 05 0D 39 F7"));
  // 27 s hold eighteen steps of 1.5 s, from 10 % to 95 %. The first and the last step are checked
  // byte for byte around them.
  EXPECT_EQ(device.advance(27'000).size(), 18u);
  EXPECT_THAT(texts(device.advance(1500)), ElementsAre("F0 52 00 00 45 0C 64 0A 39 F7", "F0 52 00 00 45 0D 01 F7"));
}

TEST(SdCardTests, AFailingCardFails) {
  Session device;
  device.device().setTestsPass(false);
  send(device, "F0 52 00 00 31 1B 01 F7");
  send(device, "F0 52 00 00 31 12 0E 01 F7");
  // Ten seconds cover the whole run. Only the last message matters here: the result, with 00 for
  // failed.
  EXPECT_EQ(texts(device.advance(10'000)).back(), "F0 52 00 00 45 0A 00 F7");
}

struct TestStopCase {
  std::string name;
  std::string start;
  // Sent right after the start. It is a yes in the first two rows, but a no or a cancel in the
  // others, so there the test never runs.
  std::string confirm;
  std::string afterSeconds;  // sent 3 s into the test
  // Answers to the message sent at 3 s only. What the start and the confirmation bring is not
  // checked.
  std::vector<std::string> replies;
};

class SdCardTestStops : public testing::TestWithParam<TestStopCase> {};

// The empty minute at the end is the real check: a stopped test must give neither progress nor a
// result, even though its next step was already due.
TEST_P(SdCardTestStops, AndSendsNothingMore) {
  Session device;
  send(device, GetParam().start);
  send(device, GetParam().confirm);
  device.advance(3000);
  EXPECT_EQ(send(device, GetParam().afterSeconds), GetParam().replies);
  EXPECT_THAT(device.advance(60'000), IsEmpty());
}

// Switching the test off with value 00 is acknowledged and ends it without a result. In the
// declined row a plain keep-alive shows that the device answers normally. In the last row the
// cancel also withdraws the question, so the late yes is refused with 00 40.
INSTANTIATE_TEST_SUITE_P(
    Stops, SdCardTestStops,
    testing::Values(TestStopCase{"QuickCancelled", "F0 52 00 00 31 1B 01 F7", "F0 52 00 00 31 12 0E 01 F7",
                                 "F0 52 00 00 31 1B 00 F7", {"F0 52 00 00 00 1B F7"}},
                    TestStopCase{"FullCancelled", "F0 52 00 00 31 1C 01 F7", "F0 52 00 00 31 12 0F 01 F7",
                                 "F0 52 00 00 31 1C 00 F7", {"F0 52 00 00 00 1C F7"}},
                    TestStopCase{"QuickDeclined", "F0 52 00 00 31 1B 01 F7", "F0 52 00 00 31 12 0E 00 F7",
                                 "F0 52 00 00 31 0B F7", {"F0 52 00 00 00 0B F7"}},
                    TestStopCase{"CancelledBeforeConfirming", "F0 52 00 00 31 1B 01 F7", "F0 52 00 00 31 1B 00 F7",
                                 "F0 52 00 00 31 12 0E 01 F7", {"F0 52 00 00 00 40 F7"}}),
    sim_test::RowName{});

struct TestRefusalCase {
  std::string name;
  DeviceConfig config;
  std::vector<std::string> replies;
};

class SdCardTestRefusals : public testing::TestWithParam<TestRefusalCase> {};

// A refused test must not leave its question open, or a later answer could start it on a card that
// cannot be tested.
TEST_P(SdCardTestRefusals, ComeWithTheCardsError) {
  Session device(GetParam().config);
  EXPECT_EQ(send(device, "F0 52 00 00 31 1B 01 F7"), GetParam().replies);
  EXPECT_THAT(device.device().pendingQuestion(), std::nullopt);
}

// Error 0D stands for no card, 10 for an invalid one and 11 for a write-protected one. The last
// row gets the bare refusal without an error, because the cause is the model and not the card.
INSTANTIATE_TEST_SUITE_P(
    Cards, SdCardTestRefusals,
    testing::Values(
        TestRefusalCase{"NoCard", sim_test::card(std::nullopt), {"F0 52 00 00 00 40 F7", "F0 52 00 00 31 10 0D F7"}},
        TestRefusalCase{"InvalidCard", sim_test::card(CardKind::invalid),
                        {"F0 52 00 00 00 40 F7", "F0 52 00 00 31 10 10 F7"}},
        TestRefusalCase{"ProtectedCard", sim_test::card(CardKind::writeProtected),
                        {"F0 52 00 00 00 40 F7", "F0 52 00 00 31 10 11 F7"}},
        TestRefusalCase{"MirelMaxHasNoTest", sim_test::model(midi::DeviceType::mirelMax),
                        {"F0 52 00 00 00 40 F7"}}),
    sim_test::RowName{});

// The pad loops so that it cannot end by itself. Its stop message comes after the acknowledged
// yes: the confirmation ends the audio.
TEST(SdCardTests, AudioStopsWhenATestStarts) {
  Session device;
  send(device, "F0 52 00 00 31 06 00 01 F7");  // pad 0 loops
  ASSERT_THAT(send(device, "F0 52 00 00 31 08 00 01 F7"), ElementsAre("F0 52 00 00 00 08 F7", "F0 52 00 00 45 03 00 01 F7"));
  send(device, "F0 52 00 00 31 1B 01 F7");
  EXPECT_THAT(send(device, "F0 52 00 00 31 12 0E 01 F7"), ElementsAre("F0 52 00 00 00 12 F7", "F0 52 00 00 45 03 00 00 F7"));
}

// The removal is reported as 45 06 00, and the test ends without a result, not even a failed one.
TEST(SdCardTests, RemovingTheCardStopsTheTest) {
  Session device;
  send(device, "F0 52 00 00 31 1B 01 F7");
  send(device, "F0 52 00 00 31 12 0E 01 F7");
  device.advance(3000);
  ASSERT_FALSE(device.device().removeCard().has_value());
  EXPECT_THAT(texts(device.takeSent()), ElementsAre("F0 52 00 00 45 06 00 F7"));
  EXPECT_THAT(device.advance(60'000), IsEmpty());
}

// --- Resampling ------------------------------------------------------------------

// The block the device gives for file `index` of pad 1, echoed back as the editor does.
std::string fileBlock(Session& device, int index) {
  char request[64];
  std::snprintf(request, sizeof request, "F0 52 00 00 46 01 01 00 %02X F7", index);
  const auto reply = onlyMessage(device.receive(hex(request)));
  // Cuts off the seven bytes in front, F0 52 00 00 45 01 and the pad, and the closing F7. What is
  // left can be put unchanged into an assign request.
  return text({reply.begin() + 7, reply.end() - 1});
}

// The pad is fixed at 01, to match the blocks that come from fileBlock.
std::string assignRequest(const std::string& block) { return "F0 52 00 00 31 05 01 " + block + " F7"; }

// A file at another rate is first refused, then question 06 offers a choice: 00 leaves it, 01
// overwrites it, 02 creates a new file. The tests below take one option each.
TEST(Resampling, OverwriteConvertsTheFileInPlaceAndAssignsIt) {
  Session device;  // pad 1: Applause, Jingle 44k, Laugh 96k
  const std::string jingle = fileBlock(device, 1);
  EXPECT_THAT(send(device, assignRequest(jingle)), ElementsAre("F0 52 00 00 00 40 F7", "F0 52 00 00 31 10 06 F7"));
  // The answer is not acknowledged at once. The acknowledgement waits until the conversion is
  // done, 1500 ms later.
  EXPECT_THAT(send(device, "F0 52 00 00 31 12 06 01 F7"), IsEmpty());
  EXPECT_THAT(device.advance(1499), IsEmpty());
  EXPECT_THAT(texts(device.advance(1)), ElementsAre("F0 52 00 00 00 12 F7"));
  // Still three files on the pad, so nothing was added.
  EXPECT_THAT(send(device, "F0 52 00 00 46 00 01 F7"), ElementsAre("F0 52 00 00 45 00 01 00 03 F7"));
  // The block is the same as before the conversion. It does not depend on the sample rate, so the
  // editor's copy stays valid.
  EXPECT_THAT(send(device, "F0 52 00 00 46 02 01 F7"), ElementsAre("F0 52 00 00 45 02 01 " + jingle + " F7"));
  // Now a 48 kHz file: assigning it again needs no question.
  EXPECT_THAT(send(device, assignRequest(jingle)), ElementsAre("F0 52 00 00 00 05 F7"));
}

TEST(Resampling, CreateAddsA48kFileToThePadsListAndAssignsIt) {
  Session device;
  const std::string jingle = fileBlock(device, 1);
  send(device, assignRequest(jingle));
  EXPECT_THAT(send(device, "F0 52 00 00 31 12 06 02 F7"), IsEmpty());
  EXPECT_THAT(texts(device.advance(1500)), ElementsAre("F0 52 00 00 00 12 F7"));
  // The count goes from three to four.
  EXPECT_THAT(send(device, "F0 52 00 00 46 00 01 F7"), ElementsAre("F0 52 00 00 45 00 01 00 04 F7"));
  // The source keeps its place and its block. The new file sits directly after it, at index 2.
  EXPECT_EQ(fileBlock(device, 1), jingle);
  const std::string created = fileBlock(device, 2);
  // The parser needs a whole message, so the header and the end that fileBlock removed are put
  // back.
  const auto name = parameter::parseAdvPatchDataDump(hex("F0 52 00 00 45 01 01 " + created + " F7"));
  ASSERT_TRUE(name.has_value());
  EXPECT_EQ(std::get<parameter::FileNameData>(name->data()).fileName().name(), "Jingle 44k_48k.wav");
  EXPECT_THAT(send(device, "F0 52 00 00 46 02 01 F7"), ElementsAre("F0 52 00 00 45 02 01 " + created + " F7"));
}

TEST(Resampling, NoLeavesFilesAndAssignmentAsTheyWere) {
  Session device;
  // File 0 is what the pad plays at the start, so it must still be assigned at the end.
  const std::string applause = fileBlock(device, 0);
  send(device, assignRequest(fileBlock(device, 1)));
  // With nothing to convert, the acknowledgement comes at once, unlike for the other two options.
  EXPECT_THAT(send(device, "F0 52 00 00 31 12 06 00 F7"), ElementsAre("F0 52 00 00 00 12 F7"));
  EXPECT_THAT(device.advance(5000), IsEmpty());
  EXPECT_THAT(send(device, "F0 52 00 00 46 00 01 F7"), ElementsAre("F0 52 00 00 45 00 01 00 03 F7"));
  EXPECT_THAT(send(device, "F0 52 00 00 46 02 01 F7"), ElementsAre("F0 52 00 00 45 02 01 " + applause + " F7"));
}

struct UnplayableCase {
  std::string name;
  std::string request;  // pad 2 of the built-in card
  // Two hex digits, used twice: in the error message expected and in the answer tried afterwards.
  std::string error;
};

class UnplayableFiles : public testing::TestWithParam<UnplayableCase> {};

// These errors look like question 06 on the wire but offer no choice. Answering one with 01 is
// therefore refused, and the file cannot be converted that way.
TEST_P(UnplayableFiles, AreRefusedWithTheirError) {
  Session device;
  const auto reply = onlyMessage(device.receive(hex(GetParam().request)));
  // The same cut as in fileBlock, here for pad 2.
  const std::string block = text({reply.begin() + 7, reply.end() - 1});
  EXPECT_THAT(send(device, "F0 52 00 00 31 05 02 " + block + " F7"),
              ElementsAre("F0 52 00 00 00 40 F7", "F0 52 00 00 31 10 " + GetParam().error + " F7"));
  EXPECT_THAT(send(device, "F0 52 00 00 31 12 " + GetParam().error + " 01 F7"), ElementsAre("F0 52 00 00 00 40 F7"));
}

// The three files fail for different reasons, each with its own number: sample rate 07, bit depth
// 08, channel count 09.
INSTANTIATE_TEST_SUITE_P(Files, UnplayableFiles,
                         testing::Values(UnplayableCase{"Rate8k", "F0 52 00 00 46 01 02 00 00 F7", "07"},
                                         UnplayableCase{"Bits8", "F0 52 00 00 46 01 02 00 01 F7", "08"},
                                         UnplayableCase{"SixChannels", "F0 52 00 00 46 01 02 00 02 F7", "09"}),
                         sim_test::RowName{});

// --- File transfer mode ------------------------------------------------------------

TEST(FileTransferMode, EachSwitchIsAcknowledgedThenConfirmedByADump) {
  // The acknowledgement is immediate, but the confirming dump comes unasked 300 ms later. Its byte
  // 23 shows the mode that is now active, in both directions.
  Session device;
  EXPECT_THAT(send(device, "F0 52 00 00 31 09 01 F7"), ElementsAre("F0 52 00 00 00 09 F7"));
  EXPECT_THAT(device.advance(299), IsEmpty());
  EXPECT_EQ(onlyMessage(device.advance(1))[23], 0x01);
  EXPECT_THAT(send(device, "F0 52 00 00 31 09 00 F7"), ElementsAre("F0 52 00 00 00 09 F7"));
  EXPECT_EQ(onlyMessage(device.advance(300))[23], 0x00);
}

// A missing and an invalid card give the same errors as for the card test, 0D and 10.
TEST(FileTransferMode, NeedsAUsableCardAndStopsThePads) {
  Session none(sim_test::card(std::nullopt));
  EXPECT_THAT(send(none, "F0 52 00 00 31 09 01 F7"), ElementsAre("F0 52 00 00 00 40 F7", "F0 52 00 00 31 10 0D F7"));
  Session invalid(sim_test::card(CardKind::invalid));
  EXPECT_THAT(send(invalid, "F0 52 00 00 31 09 01 F7"), ElementsAre("F0 52 00 00 00 40 F7", "F0 52 00 00 31 10 10 F7"));
  Session device;
  // Pad 0 is set to loop and started, so that it is surely playing when the mode changes.
  send(device, "F0 52 00 00 31 06 00 01 F7");
  send(device, "F0 52 00 00 31 08 00 01 F7");
  EXPECT_THAT(send(device, "F0 52 00 00 31 09 01 F7"), ElementsAre("F0 52 00 00 00 09 F7", "F0 52 00 00 45 03 00 00 F7"));
  // In this mode a press is still acknowledged, but no playing message follows.
  EXPECT_THAT(send(device, "F0 52 00 00 31 08 00 01 F7"), ElementsAre("F0 52 00 00 00 08 F7"));
}

// --- USB audio interface mode ------------------------------------------------------

TEST(UsbAudioInterfaceMode, TheDeviceRestartsItsPortsForTwoSeconds) {
  // The ports go 100 ms after the request, which leaves time for the acknowledgement to get out,
  // and come back 2000 ms later.
  Session device(sim_test::model(midi::DeviceType::mirelMax));
  std::vector<std::string> ports;
  device.responder().setOnPortsChanged([&](bool present) {
    // Records the virtual time with each change, so the list shows both the order and the moment.
    ports.push_back((present ? "back@" : "gone@") + std::to_string(device.device().now()));
  });
  EXPECT_THAT(send(device, "F0 52 00 00 31 18 00 F7"), ElementsAre("F0 52 00 00 00 18 F7"));
  device.advance(100);
  EXPECT_THAT(ports, ElementsAre("gone@100"));
  // While the ports are gone, even an identity request gets nothing.
  EXPECT_THAT(send(device, kIdentity), IsEmpty());
  // Now at 2099 ms, the last moment before the ports return.
  device.advance(1999);
  EXPECT_THAT(ports, ElementsAre("gone@100"));
  device.advance(1);
  EXPECT_THAT(ports, ElementsAre("gone@100", "back@2100"));
  EXPECT_THAT(send(device, kIdentity), ElementsAre("F0 7E 00 06 02 52 72 00 0D 00 30 31 30 30 F7", "F0 52 00 00 46 05 F7"));
  // The mode chosen before the restart survives it.
  EXPECT_EQ(onlyMessage(device.receive(hex(kDumpRequest)))[11], 0x00);
}

TEST(UsbAudioInterfaceMode, ChangedOnTheDeviceIsReportedBeforeTheRestart) {
  Session device(sim_test::model(midi::DeviceType::mirelMax));
  std::vector<bool> ports;
  device.responder().setOnPortsChanged([&](bool present) { ports.push_back(present); });
  // Changed on the device, so there is no request to acknowledge. The editor gets the change
  // itself, before the ports go.
  ASSERT_FALSE(device.device().set(ParameterType::usbAudioIFMode, std::nullopt, 0).has_value());
  EXPECT_THAT(texts(device.takeSent()), ElementsAre("F0 52 00 00 31 18 00 F7"));
  // Covers the 100 ms wait and the 2000 ms absence in one step. Both changes are reported, in
  // order.
  device.advance(2100);
  EXPECT_THAT(ports, ElementsAre(false, true));
}

TEST(UsbAudioInterfaceMode, IsNoSettingOfTheMirel) {
  Session device;
  std::vector<bool> ports;
  device.responder().setOnPortsChanged([&](bool present) { ports.push_back(present); });
  EXPECT_THAT(send(device, "F0 52 00 00 31 18 00 F7"), ElementsAre("F0 52 00 00 00 40 F7"));
  // More than twice the time a restart takes, so a restart begun in spite of the refusal would be
  // seen.
  device.advance(5000);
  EXPECT_THAT(ports, IsEmpty());
}

// --- Pad playback -------------------------------------------------------------------

// A device whose pad 0 has a 500 ms file and the play mode given.
std::unique_ptr<Session> padDevice(int playMode) {
  // A card with a single short file makes the end of playback easy to time: 500 is the length in
  // milliseconds that the tests count on.
  CardContents card;
  card.pads[0] = {AudioFile{"beep.wav", 48000, 24, false, 2, 500, 1000}};
  auto device = std::make_unique<Session>(DeviceConfig{}, card);
  char request[40];
  // Play mode 0 is one shot, 1 is loop and 2 is hold, as the tests below show.
  std::snprintf(request, sizeof request, "F0 52 00 00 31 06 00 %02X F7", playMode);
  EXPECT_THAT(send(*device, request), ElementsAre("F0 52 00 00 00 06 F7"));
  return device;
}

// Presses and releases share the acknowledgement 00 08. A message 45 03 follows only if the pad
// starts or stops playing.
const std::string kPress = "F0 52 00 00 31 08 00 01 F7";
const std::string kRelease = "F0 52 00 00 31 08 00 00 F7";
const std::string kAckButton = "F0 52 00 00 00 08 F7";
const std::string kPlaying = "F0 52 00 00 45 03 00 01 F7";
const std::string kStopped = "F0 52 00 00 45 03 00 00 F7";

// The release changes nothing, and the file ends 500 ms after the press.
TEST(Playback, OneShotPlaysTheWholeFileWhateverTheButtonDoes) {
  const auto owner = padDevice(0);
  Session& device = *owner;
  EXPECT_THAT(send(device, kPress), ElementsAre(kAckButton, kPlaying));
  EXPECT_THAT(send(device, kRelease), ElementsAre(kAckButton));
  EXPECT_THAT(device.advance(499), IsEmpty());
  EXPECT_THAT(texts(device.advance(1)), ElementsAre(kStopped));
}

// The second press at 400 ms moves the end from 500 to 900 ms. The pad was already playing, so no
// new playing message is sent, and the end planned first must not fire.
TEST(Playback, OneShotPressedAgainStartsOver) {
  const auto owner = padDevice(0);
  Session& device = *owner;
  send(device, kPress);
  device.advance(400);
  EXPECT_THAT(send(device, kPress), ElementsAre(kAckButton));
  EXPECT_THAT(device.advance(499), IsEmpty());
  EXPECT_THAT(texts(device.advance(1)), ElementsAre(kStopped));
}

TEST(Playback, LoopPlaysUntilReleased) {
  const auto owner = padDevice(1);
  Session& device = *owner;
  EXPECT_THAT(send(device, kPress), ElementsAre(kAckButton, kPlaying));
  // Twenty times the length of the file: going round again sends nothing.
  EXPECT_THAT(device.advance(10'000), IsEmpty());
  EXPECT_EQ(onlyMessage(device.receive(hex(kDumpRequest)))[19], 0x01);
  EXPECT_THAT(send(device, kRelease), ElementsAre(kAckButton, kStopped));
  EXPECT_EQ(onlyMessage(device.receive(hex(kDumpRequest)))[19], 0x00);
}

// Two ways to end: the file runs out at 500 ms while the button is held, and the later release is
// only acknowledged. Or the release at 200 ms stops it, and then the file's planned end must not
// send a second stop.
TEST(Playback, HoldPlaysWhileHeldUpToTheEndOfTheFile) {
  const auto owner = padDevice(2);
  Session& device = *owner;
  send(device, kPress);
  EXPECT_THAT(texts(device.advance(500)), ElementsAre(kStopped));
  EXPECT_THAT(send(device, kRelease), ElementsAre(kAckButton));
  send(device, kPress);
  device.advance(200);
  EXPECT_THAT(send(device, kRelease), ElementsAre(kAckButton, kStopped));
  EXPECT_THAT(device.advance(1000), IsEmpty());
}

TEST(Playback, APadWithoutFileStaysSilent) {
  const auto owner = padDevice(0);
  Session& device = *owner;
  // 7F 7F 00 00 in place of a file block takes the file off the pad.
  ASSERT_THAT(send(device, "F0 52 00 00 31 05 00 7F 7F 00 00 F7"), ElementsAre("F0 52 00 00 00 05 F7"));
  EXPECT_THAT(send(device, kPress), ElementsAre(kAckButton));
}

// --- Changes made on the device itself ------------------------------------------

struct ReportCase {
  std::string name;
  // Runs on the device directly, without a message from the editor. Returning no value means that
  // it worked.
  std::function<ActionError(Device&)> action;
  std::vector<std::string> messages;
};

class DeviceReports : public testing::TestWithParam<ReportCase> {};

// Nothing was requested, so the messages are fetched with takeSent, and no acknowledgement is
// among them.
TEST_P(DeviceReports, TellTheEditor) {
  Session device;
  EXPECT_EQ(GetParam().action(device.device()), std::nullopt);
  EXPECT_EQ(texts(device.takeSent()), GetParam().messages);
}

// Many reports use the same form as the editor's requests, such as 31 01 02 for the battery type.
// Effect and aux changes can go out in two forms, 45 as patch data or 31 as a change, and the
// Report argument chooses. Values above 127 are split into seven bits each, low part first: 68 07
// is 104 + 7 * 128 = 1000. A controller number can be used only once, so when position 0 takes 05,
// the position that had it falls to 00.
INSTANTIATE_TEST_SUITE_P(
    Actions, DeviceReports,
    testing::Values(
        ReportCase{"BatteryType", [](Device& d) { return d.set(ParameterType::batteryType, std::nullopt, 2); },
                   {"F0 52 00 00 31 01 02 F7"}},
        ReportCase{"PadLevel", [](Device& d) { return d.set(ParameterType::soundPadLevel, 1, 20); },
                   {"F0 52 00 00 31 07 01 14 F7"}},
        ReportCase{"FileTransferMode", [](Device& d) { return d.set(ParameterType::sdCardReaderMode, std::nullopt, 1); },
                   {"F0 52 00 00 31 09 01 F7"}},
        ReportCase{"EffectAsPatchData", [](Device& d) { return d.setEfxParamOnDevice(6, 1000); },
                   {"F0 52 00 00 45 07 03 00 68 07 F7"}},
        ReportCase{"EffectAsChange",
                   [](Device& d) { return d.setEfxParamOnDevice(6, 1000, Report::parameterChange); },
                   {"F0 52 00 00 31 13 03 00 68 07 F7"}},
        ReportCase{"AuxAsPatchData", [](Device& d) { return d.setAuxPrePostOnDevice(1, 3, 1); },
                   {"F0 52 00 00 45 08 03 01 01 F7"}},
        ReportCase{"AuxAsChange", [](Device& d) { return d.setAuxPrePostOnDevice(1, 3, 1, Report::parameterChange); },
                   {"F0 52 00 00 31 14 03 01 01 F7"}},
        ReportCase{"PadNote", [](Device& d) { return d.setMidiNoteOnDevice(2, 60); }, {"F0 52 00 00 31 0F 02 3C 00 F7"}},
        ReportCase{"PadWithoutNote", [](Device& d) { return d.setMidiNoteOnDevice(2, std::nullopt); },
                   {"F0 52 00 00 31 0F 02 00 01 F7"}},
        ReportCase{"CcNumberTakenFromAnotherPosition", [](Device& d) { return d.setMidiCcNumberOnDevice(0, 5); },
                   {"F0 52 00 00 31 0E 05 02 03 04 00 06 07 08 09 0A 0B 0C 0D 0E 0F 10 11 12 13 14 15 16 17 18 19 1A "
                    "1B 1C 1D 1E 1F 21 22 23 24 25 26 27 28 29 2A 2B 2C 2D 2E 2F 30 31 32 33 34 35 36 37 38 39 3A "
                    "3B 3C 3D 3E 3F 40 41 42 43 F7"}},
        ReportCase{"FileAssigned", [](Device& d) { return d.assignFileOnDevice(0, 1); },
                   {"F0 52 00 00 31 05 00 00 01 13 00 00 4B 00 69 00 63 00 6B 00 00 2E 00 77 00 61 00 00 76 00 F7"}},
        ReportCase{"FileUnassigned", [](Device& d) { return d.assignFileOnDevice(0, std::nullopt); },
                   {"F0 52 00 00 31 05 00 7F 7F 00 00 F7"}},
        ReportCase{"PadPressed", [](Device& d) { return d.pressPad(0); }, {"F0 52 00 00 45 03 00 01 F7"}},
        ReportCase{"Error", [](Device& d) { d.raiseError(12); return ActionError{}; }, {"F0 52 00 00 31 10 0C F7"}},
        ReportCase{"CardRemoved", [](Device& d) { return d.removeCard(); }, {"F0 52 00 00 45 06 00 F7"}},
        ReportCase{"CardInserted",
                   [](Device& d) {
                     (void)d.removeCard();
                     // Both steps happen before the messages are fetched, so removal and insertion
                     // are both expected, in this order.
                     return d.insertCard(CardKind::usable);
                   },
                   {"F0 52 00 00 45 06 00 F7", "F0 52 00 00 45 06 01 F7"}}),
    sim_test::RowName{});

// Error 03 is the factory reset question. It can be answered even though no reset request came
// before it.
TEST(DeviceReports, AQuestionRaisedOnTheDeviceTakesItsAnswer) {
  Session device;
  device.device().raiseError(3);
  EXPECT_THAT(texts(device.takeSent()), ElementsAre("F0 52 00 00 31 10 03 F7"));
  EXPECT_THAT(send(device, "F0 52 00 00 31 12 03 00 F7"), ElementsAre("F0 52 00 00 00 12 F7"));
}

// A failed action returns its reason as text and sends nothing, so the editor does not hear of the
// attempt.
TEST(DeviceReports, ChangesTheDeviceCannotMakeSayWhy) {
  Session device;
  EXPECT_EQ(device.device().set(ParameterType::usbMixMinus, std::nullopt, 1), "the mirel has no usbMixMinus");
  EXPECT_EQ(device.device().set(ParameterType::soundPadPlayBtn, 0, 1), "soundPadPlayBtn is an action, not a setting");
  EXPECT_EQ(device.device().pressPad(3), "pad 3 has no file");
  EXPECT_EQ(device.device().insertCard(CardKind::usable), "a card is already in the slot");
  EXPECT_THAT(device.takeSent(), IsEmpty());
}

TEST(DeviceReports, CardRemovedThePadsLoseTheirFilesAndCardBackTheyHaveThemAgain) {
  Session device;
  ASSERT_FALSE(device.device().removeCard().has_value());
  // Drops the report of the removal, so that the next check is about the file count alone.
  device.takeSent();
  // The last two bytes are the number of files on the pad, high part first: 00 00 without a card,
  // 00 03 once it is back.
  EXPECT_THAT(send(device, "F0 52 00 00 46 00 00 F7"), ElementsAre("F0 52 00 00 45 00 00 00 00 F7"));
  ASSERT_FALSE(device.device().insertCard(CardKind::usable).has_value());
  device.takeSent();
  EXPECT_THAT(send(device, "F0 52 00 00 46 00 00 F7"), ElementsAre("F0 52 00 00 45 00 00 00 03 F7"));
}

}  // namespace
}  // namespace sim
