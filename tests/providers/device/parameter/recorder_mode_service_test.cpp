/*
 * Checks that the recorder mode follows both dumps and single changes from the device, and that a
 * mode sent from this side is stored only after the device has acknowledged it. Sending is lazy:
 * the request goes out when its stream is listened to. The mode is held apart from the general
 * settings table, which a successful send leaves as it was.
 */
#include "providers/device/parameter/recorder_mode_service.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>

#include "providers/device/parameter/parameter_service.h"
#include "sim/responder/device_messages.h"
#include "support/bytes.h"
#include "support/graph/connected_service_test.h"

namespace providers {
namespace {

using parameter::ParameterType;
using test_support::StreamProbe;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

class RecorderModeServiceTest : public test_support::ConnectedServiceTest<RecorderModeService> {};

TEST_F(RecorderModeServiceTest, FollowsDumpsAndTheDevicesChanges) {
  StreamProbe<int> modes;
  // Listening before connect() is what makes the seed value visible as the first 0.
  auto sub = modes.listen(rig.get<RecorderModeService>().recorderMode());
  auto& device = connect();  // its dump: 0
  ASSERT_FALSE(device.device().set(ParameterType::recorderMode, std::nullopt, 1));
  advance(10);
  EXPECT_EQ(service->recorderMode().value(), 1);
  auto dump = sim::buildGlobalSettingDump(device.device());
  // Works on a copy of the dump, so the simulator itself stays at mode 1 and the 3 can only have
  // come from these bytes.
  dump[10] = 3;  // a Mirel's recorder mode; stored as it comes
  fromDevice(dump);
  EXPECT_EQ(service->recorderMode().value(), 3);
  EXPECT_THAT(modes.values, ElementsAre(0, 0, 1, 3));  // the seed, the initialization's dump, …
}

// A state of the device and the outcome of sending mode 1 to it. A refusal yields false, whereas
// silence gives no value but one error.
struct SendCase {
  const char* name;
  std::function<void(sim::Session&)> setUp;
  std::vector<bool> values;
  std::size_t errors;
  int mode;        // afterwards
  long answerMs;   // when the stream ends
};

class RecorderModeSend : public RecorderModeServiceTest, public ::testing::WithParamInterface<SendCase> {};

TEST_P(RecorderModeSend, StoresTheModeOnlyWhenAcknowledged) {
  auto& device = connect();
  GetParam().setUp(device);
  auto request = service->send(1);
  advance(100);
  EXPECT_THAT(rig.midi.sentHex(), IsEmpty());  // nothing before it is listened to

  StreamProbe<bool> result;
  const long start = now();
  auto sub = result.listen(request);
  // Stops one millisecond short to prove that the stream is still open, then steps onto the exact
  // end. For the silent device that end is 6 attempts of 1000 ms, or 6000.
  advance(GetParam().answerMs - 1);
  EXPECT_EQ(result.done, 0);
  advance(1);
  EXPECT_EQ(result.values, GetParam().values);
  EXPECT_EQ(result.errors.size(), GetParam().errors);
  EXPECT_EQ(result.done, 1);
  // Still 0 after a refusal or a timeout, since nothing is stored ahead of the answer.
  EXPECT_EQ(service->recorderMode().value(), GetParam().mode);
  EXPECT_EQ(rig.midi.sentHex().front(), "F0 52 00 00 31 04 01 F7");
  EXPECT_EQ(rig.get<ParameterService>().value(ParameterType::recorderMode), 0);  // the settings table is not touched
  EXPECT_EQ(now() - start, GetParam().answerMs);
}

INSTANTIATE_TEST_SUITE_P(
    Answers, RecorderModeSend,
    ::testing::Values(
        SendCase{"Acknowledged", [](sim::Session&) {}, {true}, 0, 1, 1},
        // The device refuses while it records.
        SendCase{"Refused", [](sim::Session& d) { ASSERT_FALSE(d.device().startRecording()); }, {false}, 0, 0, 1},
        SendCase{"NoAnswerAfterSixAttempts", [](sim::Session& d) { d.responder().faults().silent = true; }, {}, 1, 0,
                 6000}),
    test_support::RowName());

}  // namespace
}  // namespace providers
