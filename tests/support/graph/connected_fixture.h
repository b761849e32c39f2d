#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "models/midi/file_name.h"
#include "providers/device/device_initialization_service.h"
#include "support/graph/service_rig.h"
#include "support/loop/loop_fixture.h"

namespace test_support {

// A service test that starts where the editor stands after start-up: the simulated
// device connected and initialized. The start-up's traffic and log lines are
// forgotten, so a test sees only what its own steps cause.
//
//   class PadTest : public test_support::ConnectedFixture {};
//   TEST_F(PadTest, …) {
//     auto& device = connect<providers::SoundPadStateService>();  // created before the start-up
//     …
//   }
class ConnectedFixture : public LoopFixture {
 protected:
  // Adds the device, asks for the initialization (as the main screen does), then for
  // `Early` (services that must see the start-up), and runs until the device is
  // initialized.
  template <class... Early>
  sim::Session& connect(FakeDeviceOptions options = {}) {
    sim::Session& device = rig.midi.addDevice(std::move(options));
    init = &rig.get<providers::DeviceInitializationService>();
    (rig.get<Early>(), ...);
    for (int waited = 0; waited < 60'000 && !init->isInitialized().value(); waited += 100) advance(100);
    EXPECT_TRUE(init->isInitialized().value()) << "the device was not initialized";
    advance(10);
    for (const auto& line : log.lines()) EXPECT_NE(line.rfind("Unhandled stream error", 0), 0u) << line;
    rig.midi.clearTraffic();
    log.clear();
    return device;
  }

  // How many times the editor has sent `hex` since the start-up.
  std::size_t sent(const std::string& hex) const {
    const auto all = rig.midi.sentHex();
    return static_cast<std::size_t>(std::count(all.begin(), all.end(), hex));
  }

  static std::vector<std::string> names(const std::vector<midi::FileName>& files) {
    std::vector<std::string> out;
    for (const auto& f : files) out.push_back(f.name());
    return out;
  }

  ServiceRig rig;
  providers::DeviceInitializationService* init = nullptr;
};

}  // namespace test_support
