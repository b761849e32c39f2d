#include "providers/device/device_initialization_service.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "providers/device/device_error_service.h"
#include "support/bytes.h"
#include "support/graph/service_rig.h"
#include "support/loop/loop_fixture.h"

namespace providers {
namespace {

using Event = DeviceInitializationEvent;
using test_support::StreamProbe;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// init and errors stay null until start() has run, and they point to services obtained from the
// rig. Members are destroyed in reverse order, so subs goes first, while the probes its
// subscriptions report to and the rig still exist.
class DeviceInitializationTest : public test_support::LoopFixture {
 protected:
  // The main screen's first requests.
  void start() {
    init = &rig.get<DeviceInitializationService>();
    errors = &rig.get<DeviceErrorService>();
    subs.add(events.listen(init->onEvent()));
    // Every clean-up adds false again; what matters is the sequence of changes.
    subs.add(initialized.listen(init->isInitialized().distinct()));
    subs.add(deviceErrors.listen(errors->onReceived()));
  }

  test_support::ServiceRig rig;
  DeviceInitializationService* init = nullptr;
  DeviceErrorService* errors = nullptr;
  StreamProbe<Event> events;
  StreamProbe<bool> initialized;
  StreamProbe<DeviceError> deviceErrors;
  core::SubscriptionBag subs;
};

TEST_F(DeviceInitializationTest, StartUpWithTheDeviceAttached) {
  rig.midi.addDevice();
  start();
  advance(1000);
  // One connectionChanged comes even with nothing attached, as the test without a device shows;
  // the second one belongs to the attached device.
  EXPECT_THAT(events.values, ElementsAre(Event::connectionChanged, Event::connectionChanged, Event::initialized));
  EXPECT_THAT(initialized.values, ElementsAre(false, true));
  EXPECT_EQ(init->deviceVersion().value(), "1.11");
  EXPECT_THAT(deviceErrors.values, IsEmpty());
  // A step logs its line once however many messages it took: the version goes out twice below, but
  // its line appears a single time.
  for (const char* line : {"sendIdentityRequest done", "fetchGlobalSettingDump done", "sendAppVersion done",
                           "fetchSdCardInfo done", "fetchFileNames and fetchAssignFileNames done", "sendDateTime done"})
    EXPECT_EQ(log.count(line), 1u) << line;
  // The identity, the dump, the version (once asked for by the device, once with its
  // acknowledgement awaited), the card, 4 counts, each pad's files, 4 assignments, the clock.
  EXPECT_THAT(rig.midi.sentHex(),
              ElementsAre("F0 7E 00 06 01 F7", "F0 52 00 00 2B F7", "F0 52 00 00 45 05 01 00 02 00 03 00 04 00 F7",
                          "F0 52 00 00 45 05 01 00 02 00 03 00 04 00 F7", "F0 52 00 00 67 01 F7",
                          "F0 52 00 00 46 00 00 F7", "F0 52 00 00 46 00 01 F7", "F0 52 00 00 46 00 02 F7",
                          "F0 52 00 00 46 00 03 F7", "F0 52 00 00 46 01 00 00 00 F7", "F0 52 00 00 46 01 00 00 01 F7",
                          "F0 52 00 00 46 01 00 00 02 F7", "F0 52 00 00 46 01 01 00 00 F7",
                          "F0 52 00 00 46 01 01 00 01 F7", "F0 52 00 00 46 01 01 00 02 F7",
                          "F0 52 00 00 46 01 02 00 00 F7", "F0 52 00 00 46 01 02 00 01 F7",
                          "F0 52 00 00 46 01 02 00 02 F7", "F0 52 00 00 46 01 02 00 03 F7", "F0 52 00 00 46 02 00 F7",
                          "F0 52 00 00 46 02 01 F7", "F0 52 00 00 46 02 02 F7", "F0 52 00 00 46 02 03 F7",
                          "F0 52 00 00 31 00 1A 0C 0F 0A 1E 00 F7"));
}

TEST_F(DeviceInitializationTest, IdentityAnsweredOnlyAtTheFourthAttemptInitializesAfterAboutThreeSeconds) {
  rig.midi.addDevice().responder().faults().identityFromAttempt = 4;
  start();
  // Attempts are a second apart, starting at 0, so the fourth leaves at 3000 ms. At 2999 ms the
  // device has not answered yet, and by 3999 ms the rest of the sequence is through as well.
  advance(2999);
  EXPECT_FALSE(init->isInitialized().value());
  advance(1000);
  EXPECT_TRUE(init->isInitialized().value());
  EXPECT_THAT(deviceErrors.values, IsEmpty());
  EXPECT_EQ(log.count("sendIdentityRequest error"), 0u);
}

TEST_F(DeviceInitializationTest, AMirelWhosePortNamesSayNothingIsFoundByIdentityAndInitialized) {
  // Four cables as the kernel names them, the editor port on the second.
  const auto cable = [](int n) { return "Mirel:Mirel MIDI " + std::to_string(n) + " 20:" + std::to_string(n - 1); };
  for (int n : {1, 3, 4}) {
    rig.midi.addPort(midi_connection::Direction::input, cable(n));
    rig.midi.addPort(midi_connection::Direction::output, cable(n));
  }
  test_support::FakeDeviceOptions mirel = test_support::ofModel(midi::DeviceType::mirelMax);
  mirel.inputName = mirel.outputName = cable(2);
  rig.midi.addDevice(mirel);
  start();
  advance(1000);
  EXPECT_THAT(events.values, ElementsAre(Event::connectionChanged, Event::connectionChanged, Event::initialized));
  EXPECT_EQ(init->deviceType().value(), midi::DeviceType::mirelMax);
  EXPECT_EQ(rig.midi.openPorts(), 2u);
  EXPECT_THAT(deviceErrors.values, IsEmpty());
}

struct RefusalCase {
  const char* name;
  sim::DeviceConfig config;
  bool foreign;
  // In order of arrival, the errors expected on the stream over the whole run.
  std::vector<DeviceError> errors;
  long after;  // ms until the error
};

class DeviceRefusal : public DeviceInitializationTest, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(DeviceRefusal, EndsWithOneErrorAndTheInitializedStateOff) {
  auto& device = rig.midi.addDevice({.config = GetParam().config});
  // The fault has to be set before start(), so that the first identity request already meets it.
  device.responder().faults().foreignIdentity = GetParam().foreign;
  start();
  // Stops one millisecond short of the expected error: 5999 for the foreign maker, 0 for the rows
  // that fail at 1. The long advance after it gives surplus errors time to show up.
  advance(GetParam().after - 1);
  EXPECT_THAT(deviceErrors.values, IsEmpty());
  advance(20000);
  EXPECT_EQ(deviceErrors.values, GetParam().errors);
  EXPECT_FALSE(init->isInitialized().value());
  // The version stays empty even where the device did report one, as the Mirel with firmware 1.10
  // does.
  EXPECT_TRUE(init->deviceVersion().value() == std::nullopt);
  // The failure is logged once per run, not once per error: the refused editor version brings
  // three errors and a single line.
  EXPECT_EQ(log.count("Device initialization failed"), GetParam().errors.empty() ? 0u : 1u);
  EXPECT_TRUE(rig.get<MidiDeviceService>().connectedDevice().value());  // the ports stay open
}

// The text is four digits without a dot; "0100" is what the service later reports as "1.00".
sim::DeviceConfig firmware(midi::DeviceType model, std::string text) {
  sim::DeviceConfig c;
  c.model = model;
  c.firmware = std::move(text);
  return c;
}

sim::DeviceConfig refusesEditorsBelow(std::array<int, 4> version) {
  sim::DeviceConfig c;
  c.minimumAppVersion = version;
  return c;
}

INSTANTIATE_TEST_SUITE_P(
    Devices, DeviceRefusal,
    ::testing::Values(
        RefusalCase{"MirelWithFirmware110", firmware(midi::DeviceType::mirel, "0110"), false, {{1002}}, 1},
        RefusalCase{"ForeignMakerAfterSixAttempts", firmware(midi::DeviceType::mirel, "0111"), true, {{1000}}, 6000},
        // The device refuses the editor's version (the one it asked for, and the one
        // the sequence waits for) with an error acknowledgement and its own error 5.
        RefusalCase{"EditorVersionRefused", refusesEditorsBelow({9, 0, 0, 0}), false, {{1001}, {5}, {5}}, 1}),
    test_support::RowName());

// The minimum firmware applies to the other model: a Mirel is already turned away at 1.10, while
// this one gets through with 1.00.
TEST_F(DeviceInitializationTest, AMirelMaxWithFirmware100IsAccepted) {
  rig.midi.addDevice({.config = firmware(midi::DeviceType::mirelMax, "0100")});
  start();
  advance(2000);
  EXPECT_TRUE(init->isInitialized().value());
  EXPECT_EQ(init->deviceType().value(), midi::DeviceType::mirelMax);
  EXPECT_EQ(init->deviceVersion().value(), "1.00");
}

TEST_F(DeviceInitializationTest, UnpluggingEndsTheConnectionAndClearsItsData) {
  rig.midi.addDevice({.config = firmware(midi::DeviceType::mirelMax, "0100")});
  start();
  advance(2000);
  ASSERT_TRUE(init->isInitialized().value());
  ASSERT_TRUE(rig.get<SdCardInfoService>().sdCardInfo().value());
  // Drops the start-up events so that the later check sees just those caused by unplugging.
  events.values.clear();
  rig.midi.unplug();
  advance(499);
  EXPECT_TRUE(init->isInitialized().value());  // the notification is debounced
  advance(2000);
  EXPECT_THAT(events.values, ElementsAre(Event::connectionChanged, Event::deinitialized));
  EXPECT_FALSE(init->isInitialized().value());
  EXPECT_FALSE(rig.get<SdCardInfoService>().sdCardInfo().value());
  EXPECT_TRUE(rig.get<SoundPadFileNameService>().fileNames().value().empty());
  EXPECT_FALSE(rig.get<DeviceDateTimeService>().dateTime().value());
  EXPECT_EQ(init->deviceType().value(), midi::DeviceType::mirelMax);  // kept
  EXPECT_THAT(deviceErrors.values, IsEmpty());

  // Coming back must run the whole initialization again, as the data of the first connection has
  // been cleared.
  rig.midi.replug();
  advance(2000);
  EXPECT_TRUE(init->isInitialized().value());
}

TEST_F(DeviceInitializationTest, SleepClosesThePortsAndWakeInitializesAgain) {
  rig.midi.addDevice();
  start();
  advance(2000);
  rig.sleepWake.notify(sleep_wake_manager::SleepWakeNotification::onSleep);
  // Unlike unplugging, which still counts as initialized after 499 ms, sleep has to take effect
  // within 100 ms.
  advance(100);
  EXPECT_EQ(rig.midi.openPorts(), 0u);
  EXPECT_FALSE(init->isInitialized().value());
  rig.sleepWake.notify(sleep_wake_manager::SleepWakeNotification::onWake);
  advance(2000);
  EXPECT_TRUE(log.contains("Receive AppLifecycleState.resumed notification. Try to reconnect midi device."));
  EXPECT_TRUE(init->isInitialized().value());
}

TEST_F(DeviceInitializationTest, ADeviceErrorReachesTheErrorStreamWithItsLogLine) {
  auto& device = rig.midi.addDevice();
  start();
  advance(2000);
  device.device().raiseError(6);
  advance(10);
  // The exact list also shows that the start-up before it reported no error.
  EXPECT_EQ(deviceErrors.values, (std::vector<DeviceError>{{6}}));
  EXPECT_TRUE(log.contains("Receive error: DeviceError(errorType: 6)"));
}

TEST_F(DeviceInitializationTest, NoDeviceMeansNoDeinitializedEventAndNoError) {
  start();
  // Well beyond the 6000 ms after which an attached foreign device is reported, so a late error
  // would be seen.
  advance(10000);
  EXPECT_THAT(events.values, ElementsAre(Event::connectionChanged));
  EXPECT_TRUE(log.contains("Target device not found."));
  EXPECT_THAT(deviceErrors.values, IsEmpty());
}

// The identity attempts of a device that does not answer: 6, or 31 when the
// connection is restarted (leaving file transfer mode). Either way the ports are open
// afterwards, so a later attempt of the user's can reach the device.
struct AttemptsCase {
  const char* name;
  bool forceReconnect;
  // Also gives the duration, as an unanswered attempt takes 1000 ms.
  std::size_t attempts;
};

class IdentityAttempts : public DeviceInitializationTest, public ::testing::WithParamInterface<AttemptsCase> {};

TEST_P(IdentityAttempts, ASilentDeviceGetsEveryAttemptAndThePortsStayOpen) {
  auto& device = rig.midi.addDevice();
  auto& connection = rig.get<DeviceConnectionService>();  // connects at once
  advance(100);
  ASSERT_TRUE(rig.get<MidiDeviceService>().connectedDevice().value());
  // The device falls silent only after its ports are open, so what fails here is the identity
  // request and not the connecting.
  device.responder().faults().silent = true;
  StreamProbe<midi::IdentityReply> reply;
  auto sub = reply.listen(connection.sendIdentityRequest(GetParam().forceReconnect));
  // For six attempts this stops at 5990 ms, when five have already timed out, yet no error may
  // have been delivered. The errors are held back until the last attempt fails, and by 6090 ms all
  // six have arrived, followed by one done. With 31 attempts the two moments are 30990 and 31090
  // ms.
  advance(static_cast<long>(GetParam().attempts) * 1000 - 10);
  EXPECT_THAT(reply.errors, IsEmpty());
  advance(100);
  EXPECT_THAT(reply.values, IsEmpty());
  EXPECT_EQ(reply.errors.size(), GetParam().attempts);
  EXPECT_EQ(reply.done, 1);
  EXPECT_TRUE(rig.get<MidiDeviceService>().connectedDevice().value());
  EXPECT_EQ(rig.midi.openPorts(), 2u);
}

INSTANTIATE_TEST_SUITE_P(Connections, IdentityAttempts,
                         ::testing::Values(AttemptsCase{"Kept", false, 6}, AttemptsCase{"Restarted", true, 31}),
                         test_support::RowName());

TEST(FirmwareCheck, AMirelNeedsOneElevenAMirelMaxAnything) {
  // Only the member code, which selects the model, and the version text vary between the replies.
  auto reply = [](int member, std::string version) { return midi::IdentityReply(0, 0x52, 0x72, 0, member, 0, version); };
  const int mirel = midi::DeviceType::mirel.code();
  const int max = midi::DeviceType::mirelMax.code();
  EXPECT_TRUE(DeviceInitializationService::isFirmwareTooOld(reply(mirel, "1.10")));
  EXPECT_TRUE(DeviceInitializationService::isFirmwareTooOld(reply(mirel, "1.09")));
  EXPECT_FALSE(DeviceInitializationService::isFirmwareTooOld(reply(mirel, "1.11")));
  // 1.2 ranks above 1.11, so the digits after the dot are not compared as the whole numbers 2 and
  // 11.
  EXPECT_FALSE(DeviceInitializationService::isFirmwareTooOld(reply(mirel, "1.2")));
  EXPECT_FALSE(DeviceInitializationService::isFirmwareTooOld(reply(mirel, "2.00")));
  // A version that is not a number is let through, not treated as too old.
  EXPECT_FALSE(DeviceInitializationService::isFirmwareTooOld(reply(mirel, "x.yz")));
  EXPECT_FALSE(DeviceInitializationService::isFirmwareTooOld(reply(max, "0.50")));
}

}  // namespace
}  // namespace providers
