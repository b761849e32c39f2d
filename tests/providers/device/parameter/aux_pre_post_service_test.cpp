/*
 * Checks the service's table of aux send points, indexed by bus and then channel, against a
 * simulated device. Data comes in by three ways: the global setting dump, which replaces the whole
 * table, and two kinds of message that change a single entry. In the other direction, update()
 * changes the table and sends one message. The table takes the bus first while the messages carry
 * the channel first, so the cases use different numbers for the two wherever a swap could go
 * unnoticed.
 */
#include "providers/device/parameter/aux_pre_post_service.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "models/parameter/parameter_change.h"
#include "providers/device/parameter/midi/midi_device_service.h"
#include "sim/responder/device_messages.h"
#include "support/bytes.h"
#include "support/graph/connected_service_test.h"

namespace providers {
namespace {

using parameter::AdvPatchDataType;
using parameter::ParameterType;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

constexpr AuxPrePostState kPre = AuxPrePostState::pre;
constexpr AuxPrePostState kPost = AuxPrePostState::post;

// The device's own send points as the service's table.
AuxPrePostTable tableOf(const sim::Device& device) {
  AuxPrePostTable table;
  for (const auto& codes : device.auxPrePost()) {
    std::vector<AuxPrePostState> row;
    // from() has a state for 0 and 1 only, so the device's codes must be one of these for the
    // dereference to be valid.
    for (const int code : codes) row.push_back(*AuxPrePostState::from(code));
    table.push_back(row);
  }
  return table;
}

class AuxPrePostServiceTest : public test_support::ConnectedServiceTest<AuxPrePostService> {};

TEST(AuxPrePostStateCodes, OnlyZeroAndOneHaveAState) {
  EXPECT_EQ(AuxPrePostState::from(0), kPre);
  EXPECT_EQ(AuxPrePostState::from(1), kPost);
  EXPECT_EQ(AuxPrePostState::from(2), std::nullopt);
  EXPECT_EQ(AuxPrePostState::from(-1), std::nullopt);
  EXPECT_EQ(kPost.toString(), "AuxPrePostState.post");
}

TEST_F(AuxPrePostServiceTest, BeforeAnyDumpTheTableIsEmptyAndAnUpdateIsStillSent) {
  auto& device = rig.midi.addDevice();
  // The usual connect() is not used here, so the test fills in `service` itself.
  service = &rig.get<AuxPrePostService>();
  rig.get<MidiDeviceService>().connect(false);  // the ports only: no initialization, no dump
  advance(100);
  service->update(0, 2, kPost);
  advance(10);
  EXPECT_THAT(service->data().value(), IsEmpty());
  // The last three data bytes are channel 2, bus 0 and state 1, the reverse of the (bus, channel)
  // order of update(). An empty table has no entry to change, yet the message goes out and the
  // device takes it.
  EXPECT_THAT(rig.midi.sentHex(), ElementsAre("F0 52 00 00 31 14 02 00 01 F7"));
  EXPECT_EQ(device.device().auxPrePost()[0][2], 1);
}

struct ModelCase {
  const char* name;
  midi::DeviceType model;
  std::size_t channels;
};

class AuxPrePostDump : public AuxPrePostServiceTest, public ::testing::WithParamInterface<ModelCase> {};

TEST_P(AuxPrePostDump, GivesThreeRowsOfTheModelsChannels) {
  auto& device = connect(model(GetParam().model));
  // An assertion that ends the test, because the last check indexes the third row.
  ASSERT_EQ(service->data().value().size(), 3u);
  for (const auto& row : service->data().value()) EXPECT_EQ(row.size(), GetParam().channels);
  EXPECT_EQ(service->data().value(), tableOf(device.device()));
  // Without a post entry in the device's data, a table filled with pre alone would pass the
  // comparison above.
  EXPECT_EQ(service->data().value()[2][0], kPost);  // the device's third bus starts post
}

INSTANTIATE_TEST_SUITE_P(Models, AuxPrePostDump,
                         ::testing::Values(ModelCase{"Mirel", midi::DeviceType::mirel, 6},
                                           ModelCase{"MirelMax", midi::DeviceType::mirelMax, 8}),
                         test_support::RowName());

// In a dump an unknown code still writes its entry, as pre. A single change with an unknown code
// is ignored instead, as the PatchDataCodeFive case below shows.
TEST_F(AuxPrePostServiceTest, ADumpCodeWithoutAMeaningReadsAsPre) {
  auto& device = connect();
  auto dump = sim::buildGlobalSettingDump(device.device());
  // An entry lies at 120 + bus × 6 + channel, so bus 1, channel 2 is byte 128 and bus 2, channel 5
  // is byte 137. The factor is the channel count of this model; one with 8 channels has longer
  // rows.
  constexpr std::size_t kAuxAt = 120;  // a Mirel's send points: 3 buses × 6 channels
  dump[kAuxAt + 0] = 1;                // bus 0, channel 0
  dump[kAuxAt + 6 + 2] = 5;            // bus 1, channel 2
  // This entry was post, so reading pre afterwards proves that the code was handled and the old
  // value not just kept.
  dump[kAuxAt + 12 + 5] = 5;           // bus 2, channel 5 (post before)
  fromDevice(dump);
  const auto& table = service->data().value();
  EXPECT_EQ(table[0][0], kPost);
  EXPECT_EQ(table[1][2], kPre);
  EXPECT_EQ(table[2][5], kPre);
}

// A send point changed on the device, as it reports it: the entry at (bus, channel)
// becomes `state`, or with no state nothing changes.
struct DeviceChangeCase {
  const char* name;
  std::vector<int> message;
  std::optional<AuxPrePostState> state;
  // Bus and channel are read only when there is a state, so the cases that change nothing leave
  // them at zero.
  int bus = 0;
  int channel = 0;
};

// The arguments stand in message order, channel before bus, for both builders. asPatchData(3, 1,
// 1) therefore sets the table's entry [1][3].
std::vector<int> asPatchData(int channel, int bus, int state) {
  return sim::buildAdvPatchDataDump(AdvPatchDataType::auxPrePost, {channel, bus, state});
}
std::vector<int> asChange(int channel, int bus, int state) {
  return parameter::buildParameterChange(
      parameter::ParameterChange(ParameterType::auxPrePost, parameter::AuxPrePostData(channel, bus, state)));
}

class AuxPrePostDeviceChange : public AuxPrePostServiceTest,
                               public ::testing::WithParamInterface<DeviceChangeCase> {};

TEST_P(AuxPrePostDeviceChange, ReplacesOneEntryOrNothing) {
  auto& device = connect();  // a Mirel: 6 channels
  // Taken before the message is delivered, so it holds the old entries and a case without a state
  // expects exactly these.
  AuxPrePostTable expected = tableOf(device.device());
  if (const auto state = GetParam().state)
    expected[static_cast<std::size_t>(GetParam().bus)][static_cast<std::size_t>(GetParam().channel)] = *state;
  fromDevice(GetParam().message);
  EXPECT_EQ(service->data().value(), expected);
}

// A Mirel has channels 0 to 5 and buses 0 to 2, so channel 6 and bus 3 are the first values
// outside, and 127 is the highest a MIDI data byte can hold. LastEntryOfTheThirdBus sends pre
// because that bus starts post; another post would change nothing. The short message ends before
// the state byte.
INSTANTIATE_TEST_SUITE_P(
    Reports, AuxPrePostDeviceChange,
    ::testing::Values(DeviceChangeCase{"PatchData", asPatchData(3, 1, 1), kPost, 1, 3},
                      DeviceChangeCase{"ParameterChange", asChange(3, 1, 1), kPost, 1, 3},
                      DeviceChangeCase{"LastEntryOfTheThirdBus", asChange(5, 2, 0), kPre, 2, 5},
                      DeviceChangeCase{"PatchDataCodeFive", asPatchData(3, 1, 5), std::nullopt},
                      DeviceChangeCase{"ParameterChangeCodeFive", asChange(3, 1, 5), std::nullopt},
                      DeviceChangeCase{"PatchDataChannelOutsideTheModel", asPatchData(6, 0, 1), std::nullopt},
                      DeviceChangeCase{"ParameterChangeChannelOutsideTheModel", asChange(6, 0, 1), std::nullopt},
                      DeviceChangeCase{"PatchDataBusThree", asPatchData(0, 3, 1), std::nullopt},
                      DeviceChangeCase{"ParameterChangeBusThree", asChange(0, 3, 1), std::nullopt},
                      DeviceChangeCase{"HighestBytes", asChange(127, 127, 1), std::nullopt},
                      DeviceChangeCase{"PatchDataTooShort",
                                       sim::buildAdvPatchDataDump(AdvPatchDataType::auxPrePost, {3, 1}), std::nullopt}),
    test_support::RowName());

TEST_F(AuxPrePostServiceTest, AChangeOnTheDevicesControlsReachesTheTable) {
  // Channel 7 exists only on the model with 8 channels.
  auto& device = connect(model(midi::DeviceType::mirelMax));
  ASSERT_FALSE(device.device().setAuxPrePostOnDevice(1, 7, 1, sim::Report::advPatchData));
  ASSERT_FALSE(device.device().setAuxPrePostOnDevice(0, 4, 1, sim::Report::parameterChange));
  advance(10);
  EXPECT_EQ(service->data().value(), tableOf(device.device()));
  EXPECT_EQ(service->data().value()[1][7], kPost);
  EXPECT_EQ(service->data().value()[0][4], kPost);
}

TEST_F(AuxPrePostServiceTest, UpdateStoresAtOnceAndSendsOneChange) {
  auto& device = connect();
  AuxPrePostTable expected = service->data().value();
  expected[1][4] = kPost;
  test_support::StreamProbe<AuxPrePostTable> tables;
  auto sub = tables.listen(service->data());
  // Lets the listener settle before the edit, so that the last table it holds below comes from
  // update().
  advance(1);
  service->update(1, 4, kPost);
  // The loop has not run since update(), so the new entry cannot depend on the device's answer.
  EXPECT_EQ(service->data().value(), expected);  // before anything is sent
  advance(10);
  EXPECT_EQ(tables.values.back(), expected);
  // ElementsAre compares the whole list, so a second message would fail too. The bytes 04 01 01
  // are channel 4, bus 1 and post.
  EXPECT_THAT(rig.midi.sentHex(), ElementsAre("F0 52 00 00 31 14 04 01 01 F7"));
  EXPECT_EQ(device.device().auxPrePost()[1][4], 1);
}

TEST_F(AuxPrePostServiceTest, TheNextDumpOverwritesALocalEdit) {
  auto& device = connect();
  // Must be built before update(): the edit reaches the simulated device within the next 10 ms,
  // and a later dump would already hold it.
  const auto before = sim::buildGlobalSettingDump(device.device());
  service->update(0, 0, kPost);
  advance(10);
  ASSERT_EQ(service->data().value()[0][0], kPost);
  fromDevice(before);  // a dump the device made before the edit reached it
  EXPECT_EQ(service->data().value()[0][0], kPre);
}

}  // namespace
}  // namespace providers
