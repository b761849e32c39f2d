/*
 * Assigns card files to sound pads and follows the case where the device must resample a file
 * first. An accepted assignment changes the local map for that pad, and a refused one leaves it
 * alone. A file that needs resampling is refused with a question, and the answer to it stays open
 * while the device converts. After a successful conversion the card and the pad files are read
 * again before the caller gets true. The last tests break this sequence by silencing the device
 * during the reread and by unplugging it during the conversion.
 */
#include "providers/device/parameter/sound_pad_assign_service.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "providers/device/device_error_service.h"
#include "providers/device/parameter/sd_card_test_service.h"
#include "sim/responder/device_messages.h"
#include "support/bytes.h"
#include "support/graph/connected_fixture.h"

namespace providers {
namespace {

using parameter::DialogYesNoOption;
using test_support::ServiceRig;
using test_support::StreamProbe;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

constexpr const char* kSdCardRequest = "F0 52 00 00 67 01 F7";

// The simulator's card: pad 0 plays "Café Crème.wav", "Kick.wav", "Snare.wav"; pad 1
// has "Applause.wav" and two files the device must resample first ("Jingle 44k.wav",
// "Laugh 96k.wav"); pad 2 has files the device cannot play.
class SoundPadAssignTest : public test_support::ConnectedFixture {
 protected:
  // Has to run first in each test: the pointers below are null until then, and connecting is what
  // fills the file lists that file() reads.
  sim::Session& start() {
    auto& device = connect();
    assign = &rig.get<SoundPadAssignService>();
    fileNames = &rig.get<SoundPadFileNameService>();
    subs.add(errors.listen(rig.get<DeviceErrorService>().onReceived()));
    return device;
  }
  // Counts from zero, so file(1, 1) is the second file of pad 1. An unknown pad or index throws
  // through at().
  const midi::FileName& file(int pad, std::size_t index) const {
    return fileNames->fileNames().value().at(pad).at(index);
  }

  SoundPadAssignService* assign = nullptr;
  SoundPadFileNameService* fileNames = nullptr;
  StreamProbe<DeviceError> errors;
  StreamProbe<bool> result;
  core::SubscriptionBag subs;
};

TEST_F(SoundPadAssignTest, AnAcknowledgedAssignmentChangesThatPadOnly) {
  auto& device = start();
  // A copy taken before the request, which lets the test compare the whole map afterwards and
  // catch a change to any other pad.
  const auto before = fileNames->assignFileNames().value();
  const midi::FileName snare = file(0, 2);
  subs.add(result.listen(assign->assignFileName(0, snare)));
  advance(100);
  EXPECT_THAT(result.values, ElementsAre(true));
  // The expected message is put together by the project's own builder, so this shows that one
  // message with the right pad and file was sent, not that its encoding is right.
  EXPECT_THAT(rig.midi.sentHex(), ElementsAre(test_support::hexText(parameter::buildParameterChange(
                                      parameter::ParameterChange(parameter::ParameterType::soundPadAssignFileName,
                                                                 parameter::SoundPadAssignFileNameData(0, snare))))));
  auto expected = before;
  expected.insert_or_assign(0, snare);
  EXPECT_EQ(fileNames->assignFileNames().value(), expected);
  // The simulator agrees: index 2 on pad 0 is "Snare.wav".
  EXPECT_EQ(device.device().assignedIndex(0), 2);
}

// An assignment the device turns down. The first two rows are refused without an error code, and
// the unsupported sample rate also reports error 7.
struct RefusedCase {
  const char* name;
  int pad;
  std::string file;  // on pad 0's or 2's list, or none of them
  std::vector<DeviceError> errors;
};

class SoundPadAssignRefused : public SoundPadAssignTest, public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(SoundPadAssignRefused, YieldsFalseAndLeavesTheAssignments) {
  start();
  const auto before = fileNames->assignFileNames().value();
  subs.add(result.listen(assign->assignFileName(GetParam().pad, sim::buildFileName(0, GetParam().file))));
  advance(100);
  EXPECT_THAT(result.values, ElementsAre(false));
  EXPECT_EQ(fileNames->assignFileNames().value(), before);
  EXPECT_EQ(errors.values, GetParam().errors);
}

INSTANTIATE_TEST_SUITE_P(
    Assignments, SoundPadAssignRefused,
    ::testing::Values(RefusedCase{"NoSuchPad", 7, "Kick.wav", {}},
                      RefusedCase{"NoSuchFile", 0, "Nothing Here.wav", {}},
                      RefusedCase{"UnsupportedSampleRate", 2, "Old Phone 8k.wav", {{7}}}),
    test_support::RowName());

// An answer to the resampling question, with the files and the assignment that pad 1 must show
// afterwards.
struct ResampleCase {
  const char* name;
  DialogYesNoOption option;
  bool result;
  std::vector<std::string> pad1Files;  // afterwards
  std::string pad1Assigned;
};

class SoundPadResampling : public SoundPadAssignTest, public ::testing::WithParamInterface<ResampleCase> {};

TEST_P(SoundPadResampling, IsAnsweredWithoutTimeLimitThenTheCardAndPadFilesAreReadAgain) {
  start();
  // The assignment itself ends with false. The question arrives separately through the error
  // service, and confirmResampling() carries on from there.
  subs.add(result.listen(assign->assignFileName(1, file(1, 1))));  // "Jingle 44k.wav"
  advance(100);
  ASSERT_THAT(result.values, ElementsAre(false));
  ASSERT_THAT(errors.values, ElementsAre(DeviceError{kQuestionResample}));
  rig.midi.clearTraffic();

  StreamProbe<bool> confirmed;
  subs.add(confirmed.listen(assign->confirmResampling(kQuestionResample, GetParam().option)));
  advance(1400);  // the device is still converting: no second attempt, nothing read yet
  ASSERT_FALSE(rig.midi.sentHex().empty());
  // The message is type 12, the question 06 and the option's code as one digit, for example 01 for
  // yes.
  EXPECT_EQ(rig.midi.sentHex().front(), "F0 52 00 00 31 12 06 0" + std::to_string(GetParam().option.code()) + " F7");
  // "No" needs no conversion, so its answer may already be here. The other two options must still
  // be waiting.
  if (GetParam().option != DialogYesNoOption::no) {
    EXPECT_EQ(rig.midi.sentHex().size(), 1u);
    EXPECT_THAT(confirmed.values, IsEmpty());
  }
  advance(1000);
  EXPECT_THAT(confirmed.values, ElementsAre(GetParam().result));
  EXPECT_TRUE(confirmed.errors.empty());
  const auto sent = rig.midi.sentHex();
  // After an accepted conversion the card comes first and then the pad files, from 46 00 for pad 0
  // to 46 02 for pad 3. Nothing is reread after "no".
  if (GetParam().result) {
    ASSERT_GE(sent.size(), 3u);
    EXPECT_EQ(sent[1], kSdCardRequest);
    EXPECT_EQ(sent[2], "F0 52 00 00 46 00 00 F7");
    EXPECT_EQ(sent.back(), "F0 52 00 00 46 02 03 F7");
  } else {
    EXPECT_EQ(sent.size(), 1u);
  }
  EXPECT_EQ(names(fileNames->fileNames().value().at(1)), GetParam().pad1Files);
  EXPECT_EQ(fileNames->assignFileNames().value().at(1).name(), GetParam().pad1Assigned);
}

// "Yes" keeps the list as it was and assigns the converted file under its old name. The `others`
// option adds "Jingle 44k_48k.wav" next to the original and assigns that one. "No" leaves
// "Applause.wav" in place.
INSTANTIATE_TEST_SUITE_P(
    Options, SoundPadResampling,
    ::testing::Values(
        ResampleCase{"Yes", DialogYesNoOption::yes, true,
                     {"Applause.wav", "Jingle 44k.wav", "Laugh 96k.wav"}, "Jingle 44k.wav"},
        ResampleCase{"IntoANewFile", DialogYesNoOption::others, true,
                     {"Applause.wav", "Jingle 44k.wav", "Jingle 44k_48k.wav", "Laugh 96k.wav"}, "Jingle 44k_48k.wav"},
        ResampleCase{"No", DialogYesNoOption::no, false,
                     {"Applause.wav", "Jingle 44k.wav", "Laugh 96k.wav"}, "Applause.wav"}),
    test_support::RowName());

TEST_F(SoundPadAssignTest, ARefusedResamplingAnswerReadsNothing) {
  start();  // no question waits
  StreamProbe<bool> confirmed;
  subs.add(confirmed.listen(assign->confirmResampling(kQuestionResample, DialogYesNoOption::yes)));
  advance(3000);
  EXPECT_THAT(confirmed.values, ElementsAre(false));
  // The answer is sent even though the device has asked nothing. Its refusal ends the request with
  // false, and no reread follows.
  EXPECT_THAT(rig.midi.sentHex(), ElementsAre("F0 52 00 00 31 12 06 01 F7"));
}

TEST_F(SoundPadAssignTest, AFailedRereadEndsWithOneError) {
  auto& device = start();
  // The outcome does not matter here. The call is needed to make the device raise the question
  // that is answered next.
  subs.add(assign->assignFileName(1, file(1, 1)).listen([](bool) {}));
  advance(100);
  StreamProbe<bool> confirmed;
  subs.add(confirmed.listen(assign->confirmResampling(kQuestionResample, DialogYesNoOption::yes)));
  advance(1510);  // acknowledged; the card request is out
  // From here on the requests of the reread get no reply, and the 10 seconds leave room for their
  // retries to run out.
  device.responder().faults().silent = true;
  advance(10'000);
  // The device had accepted the answer, but true is held back until the reread is complete. The
  // caller therefore sees one error and the end of the stream, with no value before it.
  EXPECT_TRUE(confirmed.values.empty());
  EXPECT_EQ(confirmed.errors.size(), 1u);
  EXPECT_EQ(confirmed.done, 1);
}

// The user answers the resampling question, and the device is unplugged while it
// converts: the answer ends with the connection. After the replug the next
// acknowledgement of a question's answer, or the next refusal, is not its answer.
struct StaleAnswerCase {
  // A request made on the new connection whose answer could be mistaken for the one the old
  // connection still owed.
  const char* name;
  std::function<core::Stream<bool>(sim::Session&, ServiceRig&)> later;  // after the replug
};

class ResamplingAcrossAReplug : public SoundPadAssignTest, public ::testing::WithParamInterface<StaleAnswerCase> {};

TEST_P(ResamplingAcrossAReplug, EndsWithItsConnection) {
  auto& device = start();
  subs.add(assign->assignFileName(1, file(1, 1)).listen([](bool) {}));  // "Jingle 44k.wav"
  advance(100);
  StreamProbe<bool> confirmed;
  subs.add(confirmed.listen(assign->confirmResampling(kQuestionResample, DialogYesNoOption::yes)));
  advance(200);  // still converting
  rig.midi.unplug();
  advance(1000);
  // The unplugging itself ends the wait with a single ConnectionEndedError. This matters because
  // the wait has no time limit that would end it otherwise.
  EXPECT_THAT(confirmed.values, IsEmpty());
  EXPECT_EQ(confirmed.done, 1);
  EXPECT_EQ(confirmed.errors.size(), 1u);
  for (const auto& e : confirmed.errors) EXPECT_NE(e.as<ConnectionEndedError>(), nullptr);

  rig.midi.replug();
  advance(3000);
  ASSERT_TRUE(init->isInitialized().value());
  // Initialization after the replug reads the device again, so its messages are cleared. The count
  // of card requests at the end would otherwise include them.
  rig.midi.clearTraffic();
  StreamProbe<bool> other;
  subs.add(other.listen(GetParam().later(device, rig)));
  advance(1000);
  ASSERT_EQ(other.values.size(), 1u);  // the later request got its answer
  // If the old wait were still alive, it would take the later answer as its own, yield a value and
  // start the reread.
  EXPECT_THAT(confirmed.values, IsEmpty());
  EXPECT_EQ(sent(kSdCardRequest), 0u) << "nothing read again";
}

// The first row brings a refusal, because battery type 9 does not exist. The second raises a
// question on the simulator first, so that its confirmation is acknowledged with the same message
// type as a resampling answer.
INSTANTIATE_TEST_SUITE_P(
    LaterAnswers, ResamplingAcrossAReplug,
    ::testing::Values(StaleAnswerCase{"ARefusedBatteryType",
                                      [](sim::Session&, ServiceRig& rig) {
                                        return rig.get<ParameterService>().sendCommonSettingReq(
                                            parameter::CommonSetting::batteryType, 9);
                                      }},
                      StaleAnswerCase{"AConfirmedQuickTest",
                                      [](sim::Session& device, ServiceRig& rig) {
                                        device.device().raiseError(kQuestionSdQuickTest);
                                        return rig.get<SdCardTestService>().confirmTest(false, true);
                                      }}),
    test_support::RowName());

}  // namespace
}  // namespace providers
