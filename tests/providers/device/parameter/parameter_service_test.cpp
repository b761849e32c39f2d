/*
 * Drives the settings table and the services around it against a simulated device, checking bytes
 * on the wire, streams and log lines together. A value enters the table from a local edit, from a
 * change the device sends or from a whole dump, and the readers of its key are told. The tests pin
 * down the order of these steps: a local edit is stored first and sent later, and a refusal does
 * not undo it. A second group feeds acknowledgements and advanced patch data by hand, to show
 * which reply ends a pending request and which leaves it waiting for its retry.
 */
#include "providers/device/parameter/parameter_service.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "models/parameter/global_setting_dump.h"
#include "providers/device/parameter/adv_patch_data_dump_service.h"
#include "providers/device/parameter/parameter_change_service.h"
#include "support/bytes.h"
#include "support/loop/loop_fixture.h"
#include "support/midi/fake_midi_connection.h"

namespace providers {
namespace {

using parameter::ChannelSetting;
using parameter::CommonCommand;
using parameter::CommonSetting;
using parameter::ParameterType;
using test_support::hex;
using test_support::StreamProbe;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// The message services and the settings table over a connected simulated device.
class ParameterServiceTest : public test_support::LoopFixture {
 protected:
  // The body runs after all members are built, so connecting already reaches the services. What
  // the connection itself sends and logs is cleared at the end, which lets a test compare the
  // complete list of sent messages with its own.
  ParameterServiceTest() {
    midi.addDevice();
    device.connect(false);
    loop.runUntilIdle();
    midi.clearTraffic();
    log.clear();
  }
  sim::Device& sim() { return midi.device().device(); }
  // A block from the device, as if it had sent it on its own.
  void fromDevice(const std::string& bytes) {
    // Goes out through the simulator's responder without changing the simulator's own settings.
    // The short advance lets the services take the block in before the caller checks anything.
    midi.device().responder().sendRaw(hex(bytes));
    advance(5);
  }

  // The order of these members matters: they are built from top to bottom, and each one below the
  // first is handed something declared above it. Destruction runs the other way, so no service
  // outlives what it was built on.
  test_support::FakeMidiConnection midi;
  midi_connection::MidiConnection facade{midi};
  MidiDeviceService device{facade};
  MidiMessageService messages{device};
  ParameterChangeService changes{messages};
  GlobalSettingDumpService dumps{messages};
  ParameterService parameters{dumps, changes};
};

TEST_F(ParameterServiceTest, ReadersGetZeroBeforeTheFirstDumpThenTheDumpsValues) {
  StreamProbe<int> battery, level2, monitor;
  auto a = battery.listen(parameters.getCommonSetting(CommonSetting::batteryType));
  auto b = level2.listen(parameters.getChannelSetting(ChannelSetting::soundPadLevel, 2));
  auto c = monitor.listen(parameters.getCommonSetting(CommonSetting::monitorPoint));
  loop.runUntilIdle();
  EXPECT_THAT(battery.values, ElementsAre(0));
  // Changed as if by an earlier editor: the device reports nothing.
  sim().changeSetting(ParameterType::batteryType, std::nullopt, 2);
  // Sound pad settings need the pad as a second key, here 2. Common settings pass nullopt in its
  // place.
  sim().changeSetting(ParameterType::soundPadLevel, 2, 37);
  StreamProbe<parameter::GlobalSettingDump> dump;
  auto d = dump.listen(parameters.fetchGlobalSettingDump());
  advance(10);
  ASSERT_EQ(dump.values.size(), 1u);
  EXPECT_THAT(battery.values, ElementsAre(0, 2));
  EXPECT_THAT(level2.values, ElementsAre(0, 37));
  // The second 0 shows that a dump notifies readers even when their value stays the same.
  EXPECT_THAT(monitor.values, ElementsAre(0, 0));  // a Mirel's dump has no monitor point
}

TEST_F(ParameterServiceTest, ADeviceChangeReachesOnlyTheReadersOfItsKey) {
  StreamProbe<int> ch0, ch1;
  auto a = ch0.listen(parameters.getChannelSetting(ChannelSetting::soundPadPlayMode, 0));
  auto b = ch1.listen(parameters.getChannelSetting(ChannelSetting::soundPadPlayMode, 1));
  loop.runUntilIdle();
  // After the type byte 06 come the pad, 01, and the value, 02. The reader of pad 0 gets no repeat
  // of its 0, unlike after a dump.
  fromDevice("F0 52 00 00 31 06 01 02 F7");  // play mode of pad 1 → 2
  EXPECT_THAT(ch0.values, ElementsAre(0));
  EXPECT_THAT(ch1.values, ElementsAre(0, 2));
  EXPECT_TRUE(log.contains("Receive parameter change: ParameterChange"));
}

TEST_F(ParameterServiceTest, ADeviceErrorChangeLeavesTheTableAlone) {
  fromDevice("F0 52 00 00 31 10 06 F7");
  EXPECT_TRUE(log.contains("Unknown ParameterChangeData type."));
  EXPECT_EQ(parameters.value(ParameterType::error), 0);
}

TEST_F(ParameterServiceTest, LocalEditsChangeTheTableBeforeSendingAndAreNotRolledBack) {
  StreamProbe<int> battery;
  auto a = battery.listen(parameters.getCommonSetting(CommonSetting::batteryType));
  parameters.updateCommonSetting(CommonSetting::batteryType, 1);
  // The loop has not run since listen(), so the reader has not had its start value yet. When it
  // does, the table already holds 1, and the edit's own event then brings the second 1.
  EXPECT_EQ(parameters.value(ParameterType::batteryType), 1);  // before anything is sent
  advance(10);
  EXPECT_THAT(midi.sentHex(), ElementsAre("F0 52 00 00 31 01 01 F7"));
  EXPECT_THAT(battery.values, ElementsAre(1, 1));  // the start value already reads the edit
  EXPECT_EQ(sim().setting(ParameterType::batteryType), 1);
}

TEST_F(ParameterServiceTest, ARequestedSettingChangesTheTableWhenCreatedNotWhenListened) {
  auto request = parameters.sendCommonSettingReq(CommonSetting::autoPowerOff, 1);
  EXPECT_EQ(parameters.value(ParameterType::autoPowerOff), 1);
  advance(10);
  EXPECT_THAT(midi.sentHex(), IsEmpty());  // lazy: nothing sent yet
  StreamProbe<bool> ack;
  auto sub = ack.listen(request);
  advance(10);
  EXPECT_THAT(ack.values, ElementsAre(true));
  EXPECT_THAT(midi.sentHex(), ElementsAre("F0 52 00 00 31 02 01 F7"));
}

TEST_F(ParameterServiceTest, ARejectedSettingRequestKeepsTheLocalValue) {
  StreamProbe<bool> ack;
  // The write to the table happens while this call is evaluated, before the device can refuse. The
  // refusal arrives as a value, false, and not as a stream error.
  auto sub = ack.listen(parameters.sendCommonSettingReq(CommonSetting::batteryType, 9));  // no such battery type
  advance(10);
  EXPECT_THAT(ack.values, ElementsAre(false));
  EXPECT_EQ(parameters.value(ParameterType::batteryType), 9);  // until the next dump or device change
}

// One reply put in by hand, with what the pending request must have yielded before and after its
// time limit of 1000.
struct AckCase {
  const char* name;
  std::string reply;
  std::vector<bool> beforeRetry;  // what the request yielded before its second attempt
  std::vector<bool> values;
  std::size_t errors;
};

class Acknowledgement : public ParameterServiceTest, public ::testing::WithParamInterface<AckCase> {};

TEST_P(Acknowledgement, MatchesItsTypeOrTheErrorAndKeepsWaitingOnAnother) {
  // The simulator must not answer the first attempt itself, or the row's reply would come too late
  // to decide anything. Silence ends before that reply is sent, so that a retry can be answered.
  midi.device().responder().faults().silent = true;
  StreamProbe<bool> ack;
  auto sub = ack.listen(changes.sendRequest(parameter::ParameterChange::commonSetting(CommonSetting::batteryType, 1),
                                            {.timeLimit = core::Duration(1000)}));
  advance(10);
  midi.device().responder().faults().silent = false;
  fromDevice(GetParam().reply);
  advance(500);
  // By now 10 + 5 + 500 = 515 of the 1000 have passed, so whatever was yielded came from the row's
  // reply alone.
  ASSERT_EQ(midi.sentHex().size(), 1u) << "the second attempt went out too early";
  EXPECT_EQ(ack.values, GetParam().beforeRetry);
  advance(6000);
  EXPECT_EQ(ack.values, GetParam().values);
  EXPECT_EQ(ack.errors.size(), GetParam().errors);
}

// The request has type 01. A reply with 01 yields true and one with 40 yields false, while 02
// belongs to another type and is passed over.
INSTANTIATE_TEST_SUITE_P(Replies, Acknowledgement,
                         ::testing::Values(AckCase{"OwnType", "F0 52 00 00 00 01 F7", {true}, {true}, 0},
                                           AckCase{"ErrorRes", "F0 52 00 00 00 40 F7", {false}, {false}, 0},
                                           // Still waiting: the retry goes out and is answered.
                                           AckCase{"OtherType", "F0 52 00 00 00 02 F7", {}, {true}, 0}),
                         test_support::RowName());

TEST_F(ParameterServiceTest, TheRespondenceIsLoggedUnlessQuiet) {
  StreamProbe<bool> loud, quiet;
  auto a = loud.listen(parameters.sendCommonCommand(CommonCommand::keepAlive));
  advance(10);
  // The log prints the bytes in decimal: 240 is F0, 82 is 52, 11 is the type 0B and 247 is F7.
  EXPECT_TRUE(log.contains("Receive respondence: [240, 82, 0, 0, 0, 11, 247]"));
  log.clear();
  // The second argument turns off the logging for this request. Its acknowledgement still arrives.
  auto b = quiet.listen(parameters.sendCommonCommand(CommonCommand::keepAlive, false));
  advance(10);
  EXPECT_THAT(quiet.values, ElementsAre(true));
  EXPECT_THAT(log.lines(), IsEmpty());
}

class AdvPatchDataTest : public ParameterServiceTest {
 protected:
  // Must stand before advPatchData, which is built from it. VersionInfo may be used here although
  // it is declared below, because default member initializers see the complete class.
  AppVersionService version{std::make_shared<VersionInfo>()};
  AdvPatchDataDumpService advPatchData{messages, version};

  struct VersionInfo final : PackageInfoPlatform {
    core::Stream<PackageInfo> fromPlatform() const override { return core::just(PackageInfo{"2.3.4", "5"}); }
  };
};

TEST_F(AdvPatchDataTest, TheDevicesVersionRequestIsAnsweredAtOnceWithoutWaiting) {
  loop.runUntilIdle();
  fromDevice("F0 52 00 00 46 05 F7");
  EXPECT_TRUE(log.contains("Receive advanced patch data dump request: AdvPatchDataType.appVersion"));
  // Type 05 is followed by 2, 3, 4 and 5 from the version "2.3.4" and the "5" beside it, two bytes
  // for each number with the value first.
  EXPECT_THAT(midi.sentHex(), ElementsAre("F0 52 00 00 45 05 02 00 03 00 04 00 05 00 F7"));
  midi.clearTraffic();
  fromDevice("F0 52 00 00 46 04 F7");  // any other request is only logged
  EXPECT_THAT(midi.sentHex(), IsEmpty());
}

TEST_F(AdvPatchDataTest, APadsReplyDoesNotAnswerAnotherPadsRequest) {
  // The first request for pad 0 gets no answer and stays pending. The simulator is then handed a
  // request for pad 1 directly, so a reply of the right kind but for the wrong pad arrives during
  // the wait.
  midi.device().responder().faults().silent = true;
  StreamProbe<parameter::FileNameData> name;
  auto sub = name.listen(advPatchData.sendAssignFileNameRequest(0));
  advance(10);
  midi.device().responder().faults().silent = false;
  // The assigned file of pad 1, as the device reports it.
  midi.device().responder().receive(parameter::buildAdvPatchDataDumpReqAssignFileName(1));
  advance(10);
  EXPECT_THAT(name.values, IsEmpty());
  advance(1000);  // the retry for pad 0 is answered
  ASSERT_EQ(name.values.size(), 1u);
  EXPECT_EQ(name.values[0].padNumber(), 0);
}

}  // namespace
}  // namespace providers
