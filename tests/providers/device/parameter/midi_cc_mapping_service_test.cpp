/*
 * Checks the editor's copy of the device's controller number list: how it is filled, edited,
 * stored, restored and replaced by the defaults. The list first arrives with the dump after
 * connecting, and until then edits have no effect. An update changes the copy and sends the entire
 * list, not the single entry, while taking the defaults changes the copy alone. The tests compare
 * three things, namely the service's list, the messages sent and the list held by the simulated
 * device, since these can differ on purpose.
 */
#include "providers/device/parameter/midi_cc_mapping_service.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "models/parameter/parameter_change.h"
#include "sim/responder/device_messages.h"
#include "support/bytes.h"
#include "support/graph/connected_service_test.h"

namespace providers {
namespace {

using parameter::AdvPatchDataType;
using parameter::ParameterType;
using test_support::hexText;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// This is the list length of the device that a plain connect() gives; the larger model below has
// 94 entries.
constexpr std::size_t kMirelCount = 66;

// A Mirel's list: `first`, then zeros.
std::vector<int> mirelList(std::vector<int> first) {
  // Missing entries are filled with 0, which stands for a position without a number, so {5, 7}
  // becomes 5, 7 and 64 zeros.
  first.resize(kMirelCount, 0);
  return first;
}

// The editor's message carrying the whole list.
std::string sentList(const std::vector<int>& list) {
  return hexText(
      parameter::buildParameterChange(parameter::ParameterChange(ParameterType::midiCCNumber, parameter::MidiCCNumberData(list))));
}

class MidiCCMappingServiceTest : public test_support::ConnectedServiceTest<MidiCCMappingService> {
 protected:
  // The list as the device's default list reply brings it.
  void deviceSends(const std::vector<int>& list) {
    fromDevice(sim::buildAdvPatchDataDump(AdvPatchDataType::midiCCNumberDefault, list));
    // Traffic is cleared after the list has come in, so later expectations see just what the
    // service sends.
    rig.midi.clearTraffic();
  }
};

TEST_F(MidiCCMappingServiceTest, TheInitializationDumpGivesTheDevicesList) {
  auto& device = connect(model(midi::DeviceType::mirelMax));
  EXPECT_EQ(service->data().value().size(), 94u);
  EXPECT_EQ(service->data().value(), device.device().midiCcNumbers());
}

struct RuleCase {
  const char* name;
  std::vector<int> before;  // the first entries of a Mirel's list, the rest 0
  int value;
  int index;
  // An empty list marks a refused update. A row whose list equals the one before is different:
  // there the message must go out although nothing changed.
  std::vector<int> after;   // none: unchanged, nothing sent
};

class MidiCCMappingRule : public MidiCCMappingServiceTest, public ::testing::WithParamInterface<RuleCase> {};

TEST_P(MidiCCMappingRule, ANumberBelongsToOnePositionAtMost) {
  connect();
  const std::vector<int> before = mirelList(GetParam().before);
  deviceSends(before);
  ASSERT_EQ(service->data().value(), before);
  service->update(GetParam().value, GetParam().index);
  advance(10);
  if (GetParam().after.empty()) {
    EXPECT_EQ(service->data().value(), before);
    EXPECT_THAT(rig.midi.sentHex(), IsEmpty());
    return;
  }
  const std::vector<int> after = mirelList(GetParam().after);
  EXPECT_EQ(service->data().value(), after);
  EXPECT_THAT(rig.midi.sentHex(), ElementsAre(sentList(after)));
  EXPECT_EQ(session->device().midiCcNumbers(), after);
}

// In the first row 5 goes to position 1, so positions 0 and 3 lose it and {5, 7, 0, 5} becomes {0,
// 5, 0, 0}. Zero is exempt from this rule and may stand at many positions. Valid indexes run from
// 0 to 65; 66 and -1 are refused.
INSTANTIATE_TEST_SUITE_P(
    Updates, MidiCCMappingRule,
    ::testing::Values(RuleCase{"TakesTheNumberFromEveryOtherPosition", {5, 7, 0, 5}, 5, 1, {0, 5, 0, 0}},
                      RuleCase{"ZeroUnmapsOnlyThatPosition", {5, 7, 9}, 0, 2, {5, 7, 0}},
                      RuleCase{"AFreeNumber", {5, 7, 9}, 11, 0, {11, 7, 9}},
                      RuleCase{"TheSameNumberAgainIsSentAgain", {5, 7, 9}, 7, 1, {5, 7, 9}},
                      RuleCase{"IndexAtTheLength", {5, 7}, 3, 66, {}},
                      RuleCase{"NegativeIndex", {5, 7}, 3, -1, {}}),
    test_support::RowName());

TEST_F(MidiCCMappingServiceTest, BeforeAnyListAnUpdateDoesNothing) {
  rig.midi.addDevice();
  auto& mapping = rig.get<MidiCCMappingService>();
  // The list is still empty here, so even index 0 lies outside it.
  mapping.update(3, 0);
  advance(10);
  EXPECT_THAT(mapping.data().value(), IsEmpty());
  EXPECT_THAT(rig.midi.sentHex(), IsEmpty());
}

TEST_F(MidiCCMappingServiceTest, ResetWithoutAStoredListOnlyLogs) {
  // The device's list is present after connecting, but storeTemporarily() has not been called, so
  // there is no copy to go back to.
  connect();
  const auto before = service->data().value();
  service->reset();
  advance(10);
  EXPECT_TRUE(log.contains("MidiCCMappingService.reset: _storeData is null. Cannot reset."));
  EXPECT_EQ(service->data().value(), before);
  EXPECT_THAT(rig.midi.sentHex(), IsEmpty());
}

TEST_F(MidiCCMappingServiceTest, ResetGoesBackToTheStoredListAndSendsIt) {
  connect();
  const auto stored = mirelList({1, 2, 3});
  deviceSends(stored);
  service->storeTemporarily();
  service->update(9, 0);
  // The first update gives {9, 2, 3}. Moving 2 to position 2 then takes it from position 1, which
  // leaves {9, 0, 2}.
  service->update(2, 2);
  advance(10);
  ASSERT_EQ(service->data().value(), mirelList({9, 0, 2}));
  service->reset();
  // The list is back as soon as reset() returns; the message to the device needs the loop to run.
  EXPECT_EQ(service->data().value(), stored);
  advance(10);
  EXPECT_THAT(rig.midi.sentHex(), ElementsAre(sentList(mirelList({9, 2, 3})), sentList(mirelList({9, 0, 2})),
                                              sentList(stored)));
  EXPECT_EQ(session->device().midiCcNumbers(), stored);
  const std::string text = midi::listText(stored);
  EXPECT_TRUE(log.contains("MidiCCMappingService.storeTemporarily: " + text));
  EXPECT_TRUE(log.contains("MidiCCMappingService.reset: " + text));

  service->reset();  // the copy is kept: a second Cancel sends it again
  advance(10);
  EXPECT_EQ(rig.midi.sentHex().size(), 4u);
}

TEST_F(MidiCCMappingServiceTest, DefaultTakesTheDevicesDefaultListAndSendsNoChange) {
  auto& device = connect();
  // Clearing position 0 makes the list differ from the defaults; otherwise the later comparison
  // would hold even if setDefault() did nothing.
  service->update(0, 0);
  advance(10);
  ASSERT_NE(service->data().value(), device.device().midiCcDefaults());
  rig.midi.clearTraffic();
  test_support::StreamProbe<core::Unit> answered;
  auto sub = answered.listen(service->setDefault());
  advance(10);
  EXPECT_EQ(service->data().value(), device.device().midiCcDefaults());
  EXPECT_THAT(rig.midi.sentHex(), ElementsAre("F0 52 00 00 46 04 F7"));
  EXPECT_EQ(answered.done, 1);
  EXPECT_NE(device.device().midiCcNumbers(), device.device().midiCcDefaults());  // reaches it with the next update
}

TEST_F(MidiCCMappingServiceTest, ADefaultRequestWithoutAnswerChangesNothing) {
  auto& device = connect();
  service->update(0, 0);
  advance(10);
  const auto before = service->data().value();
  rig.midi.clearTraffic();
  device.responder().faults().silent = true;
  test_support::StreamProbe<core::Unit> answered;
  service->setDefault();  // nobody needs to listen for it to run
  // Two requests run side by side, each with its own six attempts, which makes twelve sends. The
  // probe listens to the second one and hears a single error, not one for each attempt.
  auto sub = answered.listen(service->setDefault());
  advance(10000);
  EXPECT_EQ(service->data().value(), before);
  EXPECT_EQ(answered.errors.size(), 1u);
  EXPECT_EQ(answered.done, 1);
  EXPECT_EQ(rig.midi.sentHex().size(), 2u * 6u);  // each request's six attempts
}

TEST_F(MidiCCMappingServiceTest, TheDevicesOwnChangesAreNotFollowed) {
  auto& device = connect();
  const auto before = service->data().value();
  ASSERT_FALSE(device.device().setMidiCcNumberOnDevice(0, 20));
  advance(10);
  EXPECT_EQ(service->data().value(), before);
  // This line proves that the device's change did arrive, so the list stayed the same because the
  // service does not follow it and not because the message was lost.
  EXPECT_TRUE(log.contains("Receive parameter change: ParameterChange"));
}

}  // namespace
}  // namespace providers
