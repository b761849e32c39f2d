// What the program starts before any screen exists.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <typeindex>

#include "providers/device/audio_if_mode_interruption_service.h"
#include "providers/device/device_connection_service.h"
#include "providers/device/device_error_service.h"
#include "providers/device/device_initialization_service.h"
#include "providers/device/parameter/midi/midi_device_service.h"
#include "providers/device/parameter/midi_cc_mapping_service.h"
#include "providers/device/parameter/recorder_mode_service.h"
#include "providers/device/parameter/sound_pad_midi_note_service.h"
#include "providers/device/sound_pad_state_service.h"
#include "support/graph/service_rig.h"
#include "support/loop/loop_fixture.h"

namespace providers {
namespace {

using parameter::ParameterType;

// The loop fixture is the base, so it is built before the rig and destroyed after it. createdAt()
// turns the container's creation order into positions that can be compared.
class StartServicesTest : public test_support::LoopFixture {
 protected:
  template <class S>
  std::ptrdiff_t createdAt() const {
    const auto& order = rig.services->creationOrder();
    // EXPECT does not stop the test: a service that was not created is reported here, and its
    // position becomes the size of the list, behind all created ones.
    const auto found = std::find(order.begin(), order.end(), std::type_index(typeid(S)));
    EXPECT_NE(found, order.end()) << typeid(S).name() << " was not started";
    return found - order.begin();
  }

  test_support::ServiceRig rig;
};

TEST_F(StartServicesTest, TheLinkComesFirstAndTheListenersOfTheDumpsSeeTheFirstConnection) {
  sim::Session& session = rig.midi.addDevice();
  // Set on the device before the editor starts: only the first dump tells these.
  ASSERT_EQ(session.device().set(ParameterType::recorderMode, std::nullopt, 1), std::nullopt);
  // Pad index 2 is read back as at(2) below.
  ASSERT_EQ(session.device().setMidiNoteOnDevice(2, 64), std::nullopt);

  // Runs after the edits on the device, so the editor gets no chance to hear of them as changes.
  startServices(*rig.services);
  // The device link and the connection (which starts connecting) come before the rest.
  EXPECT_LT(createdAt<MidiDeviceService>(), createdAt<DeviceConnectionService>());
  // Each line compares two neighbours, and together they fix the order of the whole chain.
  EXPECT_LT(createdAt<DeviceConnectionService>(), createdAt<DeviceInitializationService>());
  EXPECT_LT(createdAt<DeviceInitializationService>(), createdAt<DeviceErrorService>());
  EXPECT_LT(createdAt<DeviceErrorService>(), createdAt<AudioIfModeInterruptionService>());
  EXPECT_LT(createdAt<AudioIfModeInterruptionService>(), createdAt<RecorderModeService>());
  EXPECT_LT(createdAt<RecorderModeService>(), createdAt<LinkCheckService>());

  auto& initialization = rig.get<DeviceInitializationService>();
  // Advances the loop in at most 300 steps of 100 and stops at the first one that finds the editor
  // initialized. The assertion after it tells success from a used-up wait.
  for (int waited = 0; waited < 30'000 && !initialization.isInitialized().value(); waited += 100) advance(100);
  ASSERT_TRUE(initialization.isInitialized().value());
  // The recorder mode and the note must equal what was set on the device before the start, which
  // shows that both services were already listening when the first dump arrived.
  EXPECT_EQ(rig.get<RecorderModeService>().recorderMode().value(), 1);
  EXPECT_EQ(rig.get<SoundPadMidiNoteService>().data().value().at(2), 64);
  // For the last two services only the number of entries is checked, not their contents.
  EXPECT_EQ(rig.get<MidiCCMappingService>().data().value().size(), 66u);
  EXPECT_EQ(rig.get<SoundPadStateService>().data().value().size(), 4u);
}

}  // namespace
}  // namespace providers
