#pragma once

#include <memory>

#include "core/service_container.h"
#include "providers/graph/service_graph.h"
#include "providers/platform/package_info.h"
#include "support/graph/virtual_local_clock.h"
#include "support/midi/fake_midi_connection.h"
#include "support/midi/fake_sleep_wake.h"

namespace test_support {

// The editor's whole service graph on the test's virtual loop, over a fake MIDI
// connection (add simulated devices to `midi` before asking for the first service),
// a fake sleep/wake plug-in, version 1.2.3+4 and a local clock on virtual time.
//
//   test_support::ServiceRig rig;            // in a LoopFixture test
//   rig.midi.addDevice();
//   auto& init = rig.get<providers::DeviceInitializationService>();
struct ServiceRig {
  class FixedPackageInfo final : public providers::PackageInfoPlatform {
   public:
    core::Stream<providers::PackageInfo> fromPlatform() const override {
      return core::just(providers::PackageInfo{"1.2.3", "4"});
    }
  };

  // `clockStart`: what the local clock reads when the loop's clock reads 0.
  explicit ServiceRig(providers::LocalDateTime clockStart = VirtualLocalClock::kDefaultStart) : clock(clockStart) {
    setLoadedPlugins({});
  }

  // As if only these plug-ins had loaded at start-up. Before the first service is asked
  // for.
  void setLoadedPlugins(providers::LoadedPlugins loaded) {
    providers::registerServiceGraph(
        *services, providers::Platform{midi, sleepWake, std::make_shared<FixedPackageInfo>(), clock, loaded});
  }

  template <class S>
  S& get() {
    return services->get<S>();
  }
  // Destroys every service (the fakes stay, to be looked at).
  void shutDown() { services.reset(); }

  FakeMidiConnection midi;
  FakeSleepWake sleepWake;
  VirtualLocalClock clock;
  std::unique_ptr<core::ServiceContainer> services = std::make_unique<core::ServiceContainer>();  // last: goes first
};

}  // namespace test_support
