/*
 * Checks the pace of the keep-alive exchange with the device, and what stops it and starts it
 * again. Each test adds a simulated device, calls start() to bring the services up, then moves the
 * loop's time with advance(). Results are read from the recorded MIDI traffic, the service's log
 * lines and the initialization state. Faults and file transfer mode are set on the simulated
 * device itself, so the services learn of them only through the exchange.
 */
#include "providers/device/device_keep_alive_service.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "providers/device/device_error_service.h"
#include "providers/device/file_transfer_mode_service.h"
#include "support/bytes.h"
#include "support/graph/service_rig.h"
#include "support/loop/loop_fixture.h"

namespace providers {
namespace {

using test_support::StreamProbe;

// The log check below looks for the same bytes in decimal: 0x52 is 82, 0x31 is 49 and 0x0B is 11.
constexpr const char* kKeepAlive = "F0 52 00 00 31 0B F7";

class KeepAliveTest : public test_support::LoopFixture {
 protected:
  // The main screen's requests: the initialization, the errors, then the keep-alive.
  void start() {
    init = &rig.get<DeviceInitializationService>();
    // Listening starts before the keep-alive service is asked for, so an error raised by its work
    // reaches the probe.
    subs.add(errors.listen(rig.get<DeviceErrorService>().onReceived()));
    rig.get<DeviceKeepAliveService>();
  }
  // Gives the loop time of each keep-alive request, retries included. The traffic holds both
  // directions, so answers are dropped by direction and other requests by their bytes.
  std::vector<long> keepAliveTimes() const {
    std::vector<long> t;
    for (const auto& x : rig.midi.traffic())
      if (x.toDevice && test_support::hexText(x.bytes) == kKeepAlive) t.push_back(x.t);
    return t;
  }

  test_support::ServiceRig rig;
  DeviceInitializationService* init = nullptr;
  StreamProbe<DeviceError> errors;
  // Declared last and so destroyed first: the subscriptions go before the probe and the rig.
  core::SubscriptionBag subs;
};

TEST_F(KeepAliveTest, RequestsFollowFiveHundredMsAfterEachAcknowledgement) {
  rig.midi.addDevice();
  start();
  advance(100);
  ASSERT_TRUE(init->isInitialized().value());
  const long first = keepAliveTimes().at(0);
  advance(2000);
  const auto times = keepAliveTimes();
  ASSERT_GE(times.size(), 4u);
  // The pause counts from the answer, not from the request: 1 ms for the answer and 500 ms of
  // waiting make 501.
  for (std::size_t i = 1; i < times.size(); ++i) EXPECT_EQ(times[i] - times[i - 1], 501) << i;  // the answer takes 1 ms
  EXPECT_LE(first, 100);
  // One line for at least four requests: the log tells of the switch, not of each exchange.
  EXPECT_EQ(log.count("DeviceKeepAliveService: isEnabled = true"), 1u);
  EXPECT_FALSE(log.contains("Send midi message: [240, 82, 0, 0, 49, 11, 247]"));  // quiet in the log
}

TEST_F(KeepAliveTest, ASilentDeviceIsInitializedAgainAfterSixAttempts) {
  auto& device = rig.midi.addDevice();
  start();
  advance(100);
  device.responder().faults().silent = true;
  const std::size_t before = keepAliveTimes().size();
  // The first request went out by 100 and was answered, so the next leaves by about 601. Its six
  // attempts then start by 601, 1601 and so on to 5601, and the last one times out by 6601, inside
  // the 6700 reached here.
  advance(6600);
  const auto times = keepAliveTimes();
  EXPECT_EQ(times.size() - before, 6u);  // the failed request's attempts, 1000 ms apart
  EXPECT_EQ(log.count("Device keep alive message is timeout. Try to reinitialize."), 6u);
  EXPECT_FALSE(init->isInitialized().value());
  EXPECT_TRUE(log.contains("DeviceKeepAliveService: isEnabled = false"));

  device.responder().faults().silent = false;  // the device answers again
  advance(2000);
  EXPECT_TRUE(init->isInitialized().value());
  EXPECT_TRUE(errors.values.empty());
}

TEST_F(KeepAliveTest, AGoneDeviceEndsInTheIdentityError) {
  auto& device = rig.midi.addDevice();
  start();
  advance(100);
  device.responder().faults().silent = true;
  // Long enough for the six keep-alive attempts and for the new initialization to give up as well.
  // Nothing may be left on the loop afterwards, which shows that no retry goes on for ever.
  advance(20000);
  EXPECT_EQ(errors.values, (std::vector<DeviceError>{{DeviceError::kIllegalDevice}}));
  EXPECT_EQ(loop.pendingTimers(), 0u);
}

TEST_F(KeepAliveTest, FileTransferModeStopsTheExchange) {
  auto& device = rig.midi.addDevice();
  start();
  advance(100);
  device.device().set(parameter::ParameterType::sdCardReaderMode, std::nullopt, 1);  // switched on the device
  advance(10);
  EXPECT_TRUE(log.contains("DeviceKeepAliveService: isEnabled = false"));
  const auto count = keepAliveTimes().size();
  // Ten times the usual pause, so a request still scheduled would show up in the count.
  advance(5000);
  EXPECT_EQ(keepAliveTimes().size(), count);
}

TEST_F(KeepAliveTest, AnInitializationDuringFileTransferModeSendsNothing) {
  auto& device = rig.midi.addDevice();
  // Set before start(), so the mode is already on when the initialization runs.
  device.device().set(parameter::ParameterType::sdCardReaderMode, std::nullopt, 1);
  start();
  advance(2000);
  EXPECT_TRUE(init->isInitialized().value());
  EXPECT_TRUE(log.contains("DeviceKeepAliveService: isEnabled = false"));
  EXPECT_FALSE(log.contains("DeviceKeepAliveService: isEnabled = true"));
  EXPECT_TRUE(keepAliveTimes().empty());
}

// Leaving file transfer mode starts the exchange again, whether the editor left it
// (the connection restarts first: the device is initialized again while still in the
// mode, and leaves it after) or the device did (no initialization at all).
struct LeaveCase {
  const char* name;
  bool fromTheEditor;
};

class LeavingFileTransferMode : public KeepAliveTest, public ::testing::WithParamInterface<LeaveCase> {};

TEST_P(LeavingFileTransferMode, StartsTheExchangeAgain) {
  auto& device = rig.midi.addDevice();
  start();
  auto& transfer = rig.get<FileTransferModeService>();
  advance(2000);
  device.device().set(parameter::ParameterType::sdCardReaderMode, std::nullopt, 1);  // entered on the device
  advance(100);
  ASSERT_TRUE(transfer.isOn().value());
  const auto during = keepAliveTimes().size();
  advance(3000);
  EXPECT_EQ(keepAliveTimes().size(), during) << "no exchange while in file transfer mode";
  if (GetParam().fromTheEditor) {
    StreamProbe<bool> left;
    // The answer's time is not fixed, because the connection restarts on the way. The loop steps
    // by 10 ms until a value comes, and the limit of 30 s ends the test if none does.
    subs.add(left.listen(transfer.send(false)));
    while (left.values.empty() && now() < 30'000) advance(10);
    ASSERT_EQ(left.values, std::vector<bool>{true});
  } else {
    device.device().set(parameter::ParameterType::sdCardReaderMode, std::nullopt, 0);
    advance(10);
  }
  ASSERT_FALSE(transfer.isOn().value());
  ASSERT_TRUE(init->isInitialized().value());
  const auto before = keepAliveTimes().size();
  advance(5000);
  // 5000 / 501 is a little under 10, so nine requests are certain wherever the first one falls.
  EXPECT_GE(keepAliveTimes().size() - before, 9u);  // one about every 501 ms
  // One for the start and one for leaving the mode. The initialization that runs while the mode is
  // still on must not add a third.
  EXPECT_EQ(log.count("DeviceKeepAliveService: isEnabled = true"), 2u);
}

INSTANTIATE_TEST_SUITE_P(Modes, LeavingFileTransferMode,
                         ::testing::Values(LeaveCase{"FromTheEditor", true}, LeaveCase{"OnTheDevice", false}),
                         test_support::RowName());

}  // namespace
}  // namespace providers
