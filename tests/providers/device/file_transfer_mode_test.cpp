#include "providers/device/file_transfer_mode_service.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "models/parameter/parameter_change.h"
#include "providers/device/audio_if_mode_interruption_service.h"
#include "providers/device/parameter/parameter_service.h"
#include "sim/responder/device_messages.h"
#include "support/bytes.h"
#include "support/graph/connected_service_test.h"

namespace providers {
namespace {

using Event = DeviceInitializationEvent;
using parameter::ParameterType;
using test_support::Events;
using ::testing::ElementsAre;
using ::testing::EndsWith;

// Writes (dt, what) rows as the Recorder's "<t0 + dt>:<what>" lines.
Events since(long t0, const std::vector<std::pair<long, std::string>>& rows) {
  Events out;
  for (const auto& [dt, what] : rows) out.push_back(std::to_string(t0 + dt) + ":" + what);
  return out;
}

std::vector<int> dumpWithMode(sim::Device& device, int mode) {
  auto dump = sim::buildGlobalSettingDump(device);
  dump.at(23) = mode;  // a Mirel's SD card reader mode
  return dump;
}

std::vector<int> changeOfMode(int mode) {
  return parameter::buildParameterChange(
      parameter::ParameterChange(ParameterType::sdCardReaderMode, parameter::CommonSettingData(mode)));
}

class FileTransferModeTest : public test_support::ConnectedServiceTest<FileTransferModeService> {
 protected:
  // A device that sends its confirming dump `confirmMs` after it took a switch.
  sim::Session& connectConfirmingAfter(long confirmMs) {
    sim::DeviceConfig config;
    config.timings.fileTransferConfirmMs = confirmMs;
    return connect({.config = config});
  }
  // Records the two states (changes only) and the switch's result from now on.
  void recordSwitch(bool on) {
    subs.add(isOn.record(service->isOn().distinct()));
    subs.add(isSwitching.record(service->isSwitching().distinct()));
    switching = result.record(service->send(on));
  }

  test_support::Recorder isOn{loop}, isSwitching{loop}, result{loop};
  core::SubscriptionBag subs;
  core::Subscription switching;
};

// isOn, isSwitching and the result of send(true), ms after the switch was listened to.
struct SwitchOnCase {
  const char* name;
  long confirmMs;  // the device's confirming dump, after it took the change
  std::function<void(sim::Session&)> setUp;
  std::vector<std::pair<long, std::string>> isOn, isSwitching, result;
};

class FileTransferSwitchOn : public FileTransferModeTest, public ::testing::WithParamInterface<SwitchOnCase> {};

TEST_P(FileTransferSwitchOn, AcknowledgementThenConfirmingDump) {
  auto& device = connectConfirmingAfter(GetParam().confirmMs);
  GetParam().setUp(device);
  const long t0 = now();
  recordSwitch(true);
  advance(10000);
  EXPECT_EQ(isOn.events, since(t0, GetParam().isOn));
  EXPECT_EQ(isSwitching.events, since(t0, GetParam().isSwitching));
  EXPECT_EQ(result.events, since(t0, GetParam().result));
  EXPECT_EQ(rig.midi.sentHex().at(0), "F0 52 00 00 31 09 01 F7");
}

void noChange(sim::Session&) {}

INSTANTIATE_TEST_SUITE_P(
    Devices, FileTransferSwitchOn,
    ::testing::Values(
        // The answer and the device's messages take 1 ms.
        SwitchOnCase{"ConfirmedOneSecondLater", 1000, noChange,
                     {{0, "0"}, {1, "1"}}, {{0, "0"}, {0, "1"}, {1501, "0"}}, {{1501, "1"}, {1501, "done"}}},
        SwitchOnCase{"ConfirmedJustInTime", 4400, noChange,
                     {{0, "0"}, {1, "1"}}, {{0, "0"}, {0, "1"}, {4901, "0"}}, {{4901, "1"}, {4901, "done"}}},
        // The confirmation would be taken after the 5000 ms limit.
        SwitchOnCase{"ConfirmedTooLate", 4600, noChange,
                     {{0, "0"}, {1, "1"}}, {{0, "0"}, {0, "1"}, {5001, "0"}}, {{5001, "0"}, {5001, "done"}}},
        SwitchOnCase{"NeverConfirmed", 60000, noChange,
                     {{0, "0"}, {1, "1"}}, {{0, "0"}, {0, "1"}, {5001, "0"}}, {{5001, "0"}, {5001, "done"}}},
        // Without a card the device refuses with the error acknowledgement.
        SwitchOnCase{"Refused", 1000, [](sim::Session& d) { ASSERT_FALSE(d.device().removeCard()); },
                     {{0, "0"}}, {{0, "0"}, {0, "1"}, {1, "0"}}, {{1, "0"}, {1, "done"}}},
        SwitchOnCase{"NoAnswerAfterSixAttempts", 1000, [](sim::Session& d) { d.responder().faults().silent = true; },
                     {{0, "0"}}, {{0, "0"}, {0, "1"}, {6000, "0"}}, {{6000, "0"}, {6000, "done"}}}),
    test_support::RowName());

TEST_F(FileTransferModeTest, NothingHappensUntilTheSwitchIsListenedTo) {
  connect();
  auto request = service->send(true);
  advance(100);
  EXPECT_FALSE(service->isSwitching().value());
  EXPECT_TRUE(rig.midi.sentHex().empty());
  switching = request.listen([](bool) {});
  EXPECT_TRUE(service->isSwitching().value());
  advance(10);
  EXPECT_THAT(rig.midi.sentHex(), ElementsAre("F0 52 00 00 31 09 01 F7"));
}

// The device's answers take 200 ms; a dump it sends 50 ms into the switch (it has
// taken the change already) shows the mode, but confirms nothing.
TEST_F(FileTransferModeTest, ADumpBeforeTheAcknowledgementDoesNotConfirm) {
  auto& device = connectConfirmingAfter(60000);
  device.responder().faults().replyDelayMs = 200;
  const long t0 = now();
  recordSwitch(true);
  advance(50);
  device.responder().sendRaw(sim::buildGlobalSettingDump(device.device()));
  advance(10000);
  EXPECT_EQ(isOn.events, since(t0, {{0, "0"}, {51, "1"}}));
  EXPECT_EQ(result.events, since(t0, {{5201, "0"}, {5201, "done"}}));
  EXPECT_EQ(isSwitching.events, since(t0, {{0, "0"}, {0, "1"}, {5201, "0"}}));
}

TEST_F(FileTransferModeTest, SwitchingOffRestartsTheConnectionThenSendsTheChange) {
  auto& device = connect();
  ASSERT_FALSE(device.device().set(ParameterType::sdCardReaderMode, std::nullopt, 1));  // on the device itself
  advance(10);
  ASSERT_TRUE(service->isOn().value());
  rig.midi.clearTraffic();
  const auto callsBefore = rig.midi.calls().size();
  recordSwitch(false);
  advance(10000);
  EXPECT_THAT(result.events, ElementsAre(EndsWith(":1"), EndsWith(":done")));
  EXPECT_FALSE(service->isOn().value());
  EXPECT_FALSE(service->isSwitching().value());
  EXPECT_EQ(device.device().setting(ParameterType::sdCardReaderMode), 0);

  // The ports were closed and opened again, and the whole initialization ran (its last
  // step sets the clock) before the change went out, once.
  const auto calls = rig.midi.calls();
  EXPECT_TRUE(std::any_of(calls.begin() + static_cast<long>(callsBefore), calls.end(),
                          [](const std::string& c) { return c.rfind("disconnect", 0) == 0; }));
  const auto sent = rig.midi.sentHex();
  const auto change = std::find(sent.begin(), sent.end(), "F0 52 00 00 31 09 00 F7");
  ASSERT_NE(change, sent.end());
  EXPECT_EQ(sent.front(), "F0 7E 00 06 01 F7");
  auto setsTheClock = [](const std::string& m) { return m.rfind("F0 52 00 00 31 00 ", 0) == 0; };
  EXPECT_TRUE(std::any_of(sent.begin(), change, setsTheClock));
  EXPECT_FALSE(std::any_of(change, sent.end(), setsTheClock));
  EXPECT_EQ(std::count(sent.begin(), sent.end(), "F0 52 00 00 31 09 00 F7"), 1);
}

TEST_F(FileTransferModeTest, AFailedRestartIsFalseAndSendsNoChange) {
  auto& device = connect();
  device.responder().faults().silent = true;
  recordSwitch(false);
  advance(60000);
  EXPECT_THAT(result.events, ElementsAre(EndsWith(":0"), EndsWith(":done")));
  EXPECT_FALSE(service->isSwitching().value());
  const auto sent = rig.midi.sentHex();
  EXPECT_EQ(std::count(sent.begin(), sent.end(), "F0 52 00 00 31 09 00 F7"), 0);
}

// The device does not answer while the editor leaves file transfer mode: every one of
// the 31 identity attempts fails. The ports stay open, so once the device answers
// again the user's next try gets through.
TEST_F(FileTransferModeTest, AFailedRestartLeavesThePortsOpenForTheNextTry) {
  auto& device = connect();
  ASSERT_FALSE(device.device().set(ParameterType::sdCardReaderMode, std::nullopt, 1));
  advance(10);
  device.responder().faults().silent = true;
  recordSwitch(false);
  advance(40'000);
  ASSERT_THAT(result.events, ElementsAre(EndsWith(":0"), EndsWith(":done")));
  EXPECT_TRUE(rig.get<MidiDeviceService>().connectedDevice().value());
  EXPECT_EQ(rig.midi.openPorts(), 2u);

  device.responder().faults().silent = false;
  advance(1000);
  test_support::Recorder again{loop};
  auto second = again.record(service->send(false));
  advance(10'000);
  EXPECT_THAT(again.events, ElementsAre(EndsWith(":1"), EndsWith(":done")));
  EXPECT_TRUE(initialization->isInitialized().value());
  EXPECT_EQ(device.device().setting(ParameterType::sdCardReaderMode), 0);
}

// The device does not answer at first when the editor leaves file transfer mode: the
// initialization that follows the reopened ports fails, a later identity attempt of the
// restart gets through, and the restart's own sequence leaves the device initialized.
TEST_F(FileTransferModeTest, ARestartThatGetsThroughAfterTheInitializationFailedInitializes) {
  auto& device = connect();
  ASSERT_FALSE(device.device().set(ParameterType::sdCardReaderMode, std::nullopt, 1));
  advance(10);
  device.responder().faults().silent = true;
  recordSwitch(false);
  advance(9000);
  ASSERT_FALSE(initialization->isInitialized().value());
  ASSERT_TRUE(log.contains("Device initialization failed"));
  device.responder().faults().silent = false;
  advance(10'000);
  EXPECT_THAT(result.events, ElementsAre(EndsWith(":1"), EndsWith(":done")));
  EXPECT_TRUE(initialization->isInitialized().value());
  EXPECT_FALSE(service->isOn().value());
}

// When the switch's listener leaves (its screen is gone), the switch is over: the
// button must not stay disabled.
TEST_F(FileTransferModeTest, ALeavingListenerEndsTheSwitch) {
  auto& device = connectConfirmingAfter(60000);
  device.responder().faults().replyDelayMs = 200;
  const long t0 = now();
  recordSwitch(true);
  advance(100);
  switching.cancel();
  advance(10000);
  EXPECT_FALSE(service->isSwitching().value());
  EXPECT_EQ(isSwitching.events, since(t0, {{0, "0"}, {0, "1"}, {100, "0"}}));
  EXPECT_TRUE(result.events.empty());
  EXPECT_EQ(rig.midi.sentHex().size(), 1u);  // no further attempt
}

// What the device says about the mode: only 1 means on.
struct StateCase {
  const char* name;
  std::function<std::vector<int>(sim::Device&)> message;
  bool on;
};

class FileTransferState : public FileTransferModeTest, public ::testing::WithParamInterface<StateCase> {};

TEST_P(FileTransferState, FollowsDumpsAndDeviceChanges) {
  auto& device = connect();
  fromDevice(changeOfMode(GetParam().on ? 0 : 1));  // the opposite first
  ASSERT_EQ(service->isOn().value(), !GetParam().on);
  fromDevice(GetParam().message(device.device()));
  EXPECT_EQ(service->isOn().value(), GetParam().on);
}

INSTANTIATE_TEST_SUITE_P(
    Messages, FileTransferState,
    ::testing::Values(StateCase{"DumpOne", [](sim::Device& d) { return dumpWithMode(d, 1); }, true},
                      StateCase{"DumpTwo", [](sim::Device& d) { return dumpWithMode(d, 2); }, false},
                      StateCase{"DumpZero", [](sim::Device& d) { return dumpWithMode(d, 0); }, false},
                      StateCase{"ChangeOne", [](sim::Device&) { return changeOfMode(1); }, true},
                      StateCase{"ChangeTwo", [](sim::Device&) { return changeOfMode(2); }, false}),
    test_support::RowName());

// The modes end when the connection ends for good: a deinitialization that no other
// connection event follows within 3000 ms.
struct ResetCase {
  const char* name;
  std::optional<long> replugAfterMs;  // after the deinitialization
  bool reset;
};

class ModeReset : public FileTransferModeTest, public ::testing::WithParamInterface<ResetCase> {};

TEST_P(ModeReset, ThreeSecondsAfterTheConnectionEnded) {
  auto& device = connectConfirmingAfter(60'000);
  auto& interruption = rig.get<AudioIfModeInterruptionService>();
  long deinitializedAt = -1;
  subs.add(initialization->onEvent().listen([&](Event e) {
    if (e == Event::deinitialized) deinitializedAt = now();
  }));
  ASSERT_FALSE(device.device().set(ParameterType::sdCardReaderMode, std::nullopt, 1));
  interruption.interrupt();
  // Acknowledged, the switch then waits for its confirming dump (5000 ms at most): it
  // is still under way when the modes are looked at below. (A switch still waiting for
  // its acknowledgement would end with the connection.)
  switching = service->send(true).listen([](bool) {});
  advance(10);
  device.responder().faults().silent = true;
  auto states = [&] {
    return std::vector<bool>{service->isOn().value(), service->isSwitching().value(),
                             interruption.isInterrupted().value()};
  };
  const std::vector<bool> kept{true, true, true};
  ASSERT_EQ(states(), kept);

  rig.midi.unplug();
  advance(1000);
  ASSERT_GE(deinitializedAt, 0);
  if (const auto replug = GetParam().replugAfterMs) {
    advance(deinitializedAt + *replug - now());
    rig.midi.replug();
  }
  advance(deinitializedAt + 2999 - now());
  EXPECT_EQ(states(), kept);
  advance(1);
  const std::vector<bool> after = GetParam().reset ? std::vector<bool>{false, false, false} : kept;
  EXPECT_EQ(states(), after);
  advance(1000);
  EXPECT_EQ(states(), after);
}

INSTANTIATE_TEST_SUITE_P(Connections, ModeReset,
                         ::testing::Values(ResetCase{"Ended", std::nullopt, true},
                                           ResetCase{"BackOneSecondLater", 1000, false}),
                         test_support::RowName());

TEST_F(FileTransferModeTest, AFailedInitializationResetsAtOnce) {
  auto& device = rig.midi.addDevice();
  rig.midi.setDelivery({.latencyMs = 50});  // time to fall silent while the identity reply is on its way
  service = &rig.get<FileTransferModeService>();
  auto& interruption = rig.get<AudioIfModeInterruptionService>();
  initialization = &rig.get<DeviceInitializationService>();
  long failedAt = -1;
  subs.add(initialization->onEvent().listen([&](Event e) {
    if (e == Event::initializationError) failedAt = now();
  }));
  while (device.responder().identityRequests() == 0) advance(1);
  device.responder().faults().silent = true;  // answers the identity request, then nothing: no dump
  device.responder().sendRaw(changeOfMode(1));  // switched on the device
  interruption.interrupt();
  advance(100);
  ASSERT_TRUE(service->isOn().value());
  ASSERT_TRUE(interruption.isInterrupted().value());
  const long t0 = now();
  test_support::Recorder interrupted{loop};
  subs.add(isOn.record(service->isOn().distinct()));
  subs.add(interrupted.record(interruption.isInterrupted().distinct()));
  advance(10000);
  ASSERT_GT(failedAt, t0);
  EXPECT_EQ(isOn.events, since(0, {{t0, "1"}, {failedAt, "0"}}));
  EXPECT_EQ(interrupted.events, since(0, {{t0, "1"}, {failedAt, "0"}}));
}

// The audio interface mode changes: the device restarts its USB interface (its ports go
// for 2 s), and the screen stays blocked until the device's dump after the restart.
struct InterruptionCase {
  const char* name;
  std::function<void(sim::Session&, AudioIfModeInterruptionService&, ParameterService&)> change;
};

class AudioIfModeInterruption : public FileTransferModeTest, public ::testing::WithParamInterface<InterruptionCase> {};

TEST_P(AudioIfModeInterruption, LastsUntilTheDumpAfterTheRestart) {
  auto& device = connect(model(midi::DeviceType::mirelMax));
  auto& interruption = rig.get<AudioIfModeInterruptionService>();
  long dumpAt = -1;
  subs.add(rig.get<GlobalSettingDumpService>().onReceived().listen([&](const parameter::GlobalSettingDump&) {
    if (dumpAt < 0) dumpAt = now();
  }));
  test_support::Recorder interrupted{loop};
  subs.add(interrupted.record(interruption.isInterrupted().distinct()));
  const long t0 = now();
  GetParam().change(device, interruption, rig.get<ParameterService>());
  advance(10000);
  EXPECT_TRUE(initialization->isInitialized().value());
  ASSERT_GT(dumpAt, t0 + 2000);  // the restarted device's first dump
  ASSERT_EQ(interrupted.events.size(), 3u);
  EXPECT_EQ(interrupted.events[0], std::to_string(t0) + ":0");
  EXPECT_THAT(interrupted.events[1], EndsWith(":1"));
  EXPECT_EQ(interrupted.events[2], std::to_string(dumpAt) + ":0");
}

INSTANTIATE_TEST_SUITE_P(
    Changes, AudioIfModeInterruption,
    ::testing::Values(InterruptionCase{"EditedInTheEditor",
                                       [](sim::Session&, AudioIfModeInterruptionService& i, ParameterService& p) {
                                         p.updateCommonSetting(parameter::CommonSetting::usbAudioIFMode, 0);
                                         i.interrupt();
                                       }},
                      InterruptionCase{"ChangedOnTheDevice",
                                       [](sim::Session& d, AudioIfModeInterruptionService&, ParameterService&) {
                                         ASSERT_FALSE(d.device().set(ParameterType::usbAudioIFMode, std::nullopt, 0));
                                       }},
                      InterruptionCase{"InterruptedThenChangedOnTheDevice",
                                       [](sim::Session& d, AudioIfModeInterruptionService& i, ParameterService&) {
                                         i.interrupt();
                                         ASSERT_FALSE(d.device().set(ParameterType::usbAudioIFMode, std::nullopt, 0));
                                       }}),
    test_support::RowName());

// The device restarts its USB interface (its audio interface mode was changed on it)
// while the editor asks for a setting: the request goes out on ports that are already
// gone, and ends with their connection. It never reaches the device after the
// re-initialization has read the settings, so the editor and the device agree: the
// edit is not applied, and the request says so.
TEST_F(FileTransferModeTest, ARequestDuringTheUsbRestartEndsWithTheConnection) {
  auto& device = connect(model(midi::DeviceType::mirelMax));
  auto& parameters = rig.get<ParameterService>();
  const int before = device.device().setting(ParameterType::mixerControlViaMidi);
  ASSERT_FALSE(device.device().set(ParameterType::usbAudioIFMode, std::nullopt, 0));
  advance(150);  // the ports went 100 ms after the change
  test_support::StreamProbe<bool> acknowledged;
  auto request = acknowledged.listen(parameters.sendCommonSettingReq(parameter::CommonSetting::mixerControlViaMidi, 1 - before));
  advance(10'000);
  ASSERT_TRUE(initialization->isInitialized().value());
  EXPECT_EQ(device.device().setting(ParameterType::mixerControlViaMidi), before);
  EXPECT_EQ(parameters.value(ParameterType::mixerControlViaMidi), before);
  EXPECT_THAT(acknowledged.values, ::testing::IsEmpty());
  EXPECT_EQ(acknowledged.errors.size(), 1u);
  for (const auto& e : acknowledged.errors) EXPECT_NE(e.as<ConnectionEndedError>(), nullptr);
}

}  // namespace
}  // namespace providers
