/*
 * Checks the service's list of ten effect parameters, which starts as zeros. A dump replaces the
 * whole list, while a change reported by the device replaces one value; update() stores a value
 * and sends it. Messages name an effect and a parameter, and the list position is effect × 2 +
 * parameter. Values travel as two seven-bit parts, low part first, so a value is low + high × 128.
 */
#include "providers/device/parameter/efx_param_service.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "models/midi/sysex.h"
#include "models/parameter/parameter_change.h"
#include "sim/responder/device_messages.h"
#include "support/bytes.h"
#include "support/graph/connected_service_test.h"

namespace providers {
namespace {

using parameter::AdvPatchDataType;
using parameter::ParameterType;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

class EfxParamServiceTest : public test_support::ConnectedServiceTest<EfxParamService> {};

TEST_F(EfxParamServiceTest, BeforeAnyDumpTheListIsTenZeros) {
  test_support::StreamProbe<EfxParams> lists;
  auto sub = lists.listen(rig.get<EfxParamService>().data());
  advance(1);
  EXPECT_THAT(lists.values, ElementsAre(EfxParams{0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
}

TEST_F(EfxParamServiceTest, TheInitializationDumpGivesTheDevicesValues) {
  auto& device = connect(model(midi::DeviceType::mirelMax));
  EXPECT_EQ(service->data().value(), device.device().efxParams());
  // Guards the comparison above: two lists of zeros would be equal even if no dump had arrived.
  EXPECT_NE(service->data().value(), EfxParamService::initialData);
}

// An effect parameter changed on the device, as it reports it: `value` at `position`,
// or with no position nothing changes.
struct DeviceChangeCase {
  const char* name;
  std::vector<int> message;
  // Empty for messages that must be ignored; `value` then has no use.
  std::optional<std::size_t> position;
  int value = 0;
};

std::vector<int> asPatchData(int efx, int param, int low, int high) {
  return sim::buildAdvPatchDataDump(AdvPatchDataType::efxParam, {efx, param, low, high});
}
std::vector<int> asChange(int efx, int param, int low, int high) {
  return parameter::buildParameterChange(
      parameter::ParameterChange(ParameterType::efxParam, parameter::EfxParamData(efx, param, low, high)));
}

class EfxParamDeviceChange : public EfxParamServiceTest, public ::testing::WithParamInterface<DeviceChangeCase> {};

TEST_P(EfxParamDeviceChange, ReplacesOneValueOrNothing) {
  auto& device = connect();
  // A copy made before the message is delivered, so a case without a position expects the old
  // list.
  EfxParams expected = device.device().efxParams();
  if (const auto position = GetParam().position) expected[*position] = GetParam().value;
  fromDevice(GetParam().message);
  EXPECT_EQ(service->data().value(), expected);
}

// 0x68 and 0x07 give 104 + 7 × 128 = 1000, and effect 3, parameter 0 is position 6. Only the
// resulting position is checked: effect 0 with parameter 2 lands on 2, the first value of the next
// effect, while 4 with 2 and 5 with 0 both give 10, one past the end. The short message stops
// after the low part.
INSTANTIATE_TEST_SUITE_P(
    Reports, EfxParamDeviceChange,
    ::testing::Values(DeviceChangeCase{"ParameterChangeDelayTime", asChange(3, 0, 0x68, 0x07), 6, 1000},
                      DeviceChangeCase{"PatchDataDelayTime", asPatchData(3, 0, 0x68, 0x07), 6, 1000},
                      DeviceChangeCase{"HighestFourteenBitValue", asChange(4, 1, 0x7F, 0x7F), 9, 16383},
                      // The parameter number is not checked on its own.
                      DeviceChangeCase{"ParameterTwoOfTheFirstEffect", asChange(0, 2, 5, 0), 2, 5},
                      DeviceChangeCase{"PositionTen", asChange(4, 2, 5, 0), std::nullopt},
                      DeviceChangeCase{"PatchDataPositionTen", asPatchData(5, 0, 5, 0), std::nullopt},
                      DeviceChangeCase{"HighestBytes", asPatchData(127, 127, 5, 0), std::nullopt},
                      DeviceChangeCase{"ParameterChangeTooShort",
                                       midi::AppSysEx::build(midi::FunctionCode::parameterChange, {0x13, 3, 0, 0x68}),
                                       std::nullopt}),
    test_support::RowName());

TEST_F(EfxParamServiceTest, AChangeOnTheDevicesControlsReachesTheList) {
  auto& device = connect();
  ASSERT_FALSE(device.device().setEfxParamOnDevice(1, 3, sim::Report::advPatchData));
  // 700 is 5 × 128 + 60, so this change needs both parts, while the 3 above fits in the low one.
  ASSERT_FALSE(device.device().setEfxParamOnDevice(8, 700, sim::Report::parameterChange));
  advance(10);
  EXPECT_EQ(service->data().value(), device.device().efxParams());
}

TEST_F(EfxParamServiceTest, UpdateStoresAtOnceAndSendsTheValueInTwoParts) {
  connect();
  EfxParams expected = service->data().value();
  expected[9] = 130;
  service->update(9, 130);
  // Compared before the loop runs, so the list does not wait for the device.
  EXPECT_EQ(service->data().value(), expected);
  advance(10);
  // Position 9 is effect 4, parameter 1, and 130 is 2 + 1 × 128, which gives the bytes 04 01 02
  // 01.
  EXPECT_THAT(rig.midi.sentHex(), ElementsAre("F0 52 00 00 31 13 04 01 02 01 F7"));
}

TEST_F(EfxParamServiceTest, EveryDialStepIsSentAtOnce) {
  connect();
  // The loop does not run between the three calls, so a service that merged quick edits would send
  // only the last value.
  for (int value = 10; value < 13; ++value) service->update(0, value);
  advance(10);
  EXPECT_THAT(rig.midi.sentHex(), ElementsAre("F0 52 00 00 31 13 00 00 0A 00 F7", "F0 52 00 00 31 13 00 00 0B 00 F7",
                                              "F0 52 00 00 31 13 00 00 0C 00 F7"));
}

TEST_F(EfxParamServiceTest, AnIndexOutsideTheListDoesNothing) {
  connect();
  const EfxParams before = service->data().value();
  // The list ends at 9, so 10 is the first index outside. Neither call may change the list or send
  // anything.
  service->update(10, 5);
  service->update(-1, 5);
  advance(10);
  EXPECT_EQ(service->data().value(), before);
  EXPECT_THAT(rig.midi.sentHex(), IsEmpty());
}

TEST_F(EfxParamServiceTest, ADumpReplacesAllTenValuesAlsoAJustEditedOne) {
  auto& device = connect();
  // Both the dump and the list are taken before the edit, which would otherwise show up in them.
  const auto dump = sim::buildGlobalSettingDump(device.device());
  const EfxParams inDump = device.device().efxParams();
  // Adding 1 makes sure the edit differs from the dump, so the final comparison can tell the two
  // apart.
  service->update(0, inDump[0] + 1);
  advance(10);
  fromDevice(dump);  // a dump the device made before the edit reached it
  EXPECT_EQ(service->data().value(), inDump);
}

}  // namespace
}  // namespace providers
