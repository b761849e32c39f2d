#pragma once

#include <gtest/gtest.h>

#include <utility>

#include "providers/device/device_initialization_service.h"
#include "support/graph/service_rig.h"
#include "support/loop/loop_fixture.h"

namespace test_support {

// A test of one service S on the whole graph with one simulated device. connect()
// creates S first, as the screens do before the device's first dump can arrive, then
// the initialization service, which finds and initializes the device; afterwards the
// traffic and the log hold only what the test itself causes.
//
//   class AuxTest : public test_support::ConnectedServiceTest<providers::AuxPrePostService> {};
//   TEST_F(AuxTest, …) { auto& device = connect(); service->update(…); advance(10); … }
template <class S>
class ConnectedServiceTest : public LoopFixture {
 protected:
  // Long enough for the initialization of a device that answers at once.
  static constexpr long kInitializationMs = 2000;

  sim::Session& connect(FakeDeviceOptions options = {}) {
    sim::Session& added = rig.midi.addDevice(std::move(options));
    session = &added;
    service = &rig.template get<S>();
    initialization = &rig.template get<providers::DeviceInitializationService>();
    advance(kInitializationMs);
    EXPECT_TRUE(initialization->isInitialized().value());
    rig.midi.clearTraffic();
    log.clear();
    return added;
  }

  static FakeDeviceOptions model(midi::DeviceType type) { return ofModel(type); }

  // Sends `block` from the device as it is (the device's own state is not consulted)
  // and lets it arrive.
  void fromDevice(const std::vector<int>& block) {
    session->responder().sendRaw(block);
    advance(10);
  }

  ServiceRig rig;
  sim::Session* session = nullptr;
  S* service = nullptr;
  providers::DeviceInitializationService* initialization = nullptr;
};

}  // namespace test_support
