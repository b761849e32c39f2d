#include "providers/device/device_initialization_service.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "providers/device/device_error_service.h"
#include "support/graph/service_rig.h"
#include "support/loop/loop_fixture.h"

namespace providers {
namespace {

using Event = DeviceInitializationEvent;
using test_support::StreamProbe;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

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
  EXPECT_THAT(events.values, ElementsAre(Event::connectionChanged, Event::connectionChanged, Event::initialized));
  EXPECT_THAT(initialized.values, ElementsAre(false, true));
  EXPECT_EQ(init->deviceVersion().value(), "1.11");
  EXPECT_THAT(deviceErrors.values, IsEmpty());
  for (const char* line : {"sendIdentityRequest done", "fetchGlobalSettingDump done", "sendAppVersion done",
                           "fetchSdCardInfo done", "fetchFileNames and fetchAssignFileNames done", "sendDateTime done"})
    EXPECT_EQ(log.count(line), 1u) << line;
}

}  // namespace
}  // namespace providers
