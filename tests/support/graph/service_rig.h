#pragma once

#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <memory>
#include <string>

#include "card_reader/fake_card_reader.h"
#include "core/service_container.h"
#include "core/worker.h"
#include "providers/graph/service_graph.h"
#include "providers/platform/package_info.h"
#include "support/graph/virtual_local_clock.h"
#include "support/midi/fake_midi_connection.h"
#include "sound_file/fake_sound_converter.h"
#include "support/midi/fake_sleep_wake.h"

namespace test_support {

// The editor's whole service graph on the test's virtual loop, over a fake MIDI
// connection (add simulated devices to `midi` before asking for the first service),
// a fake sleep/wake plug-in, version 1.2.3+4, a local clock on virtual time, and for
// adding sounds to the pads a worker on the loop, a fake converter, a fake card reader
// and a scratch folder of its own (removed with the rig).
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
  ~ServiceRig() {
    services.reset();
    std::error_code ignored;
    std::filesystem::remove_all(addFile.scratch, ignored);
  }
  ServiceRig(const ServiceRig&) = delete;
  ServiceRig& operator=(const ServiceRig&) = delete;

  // As if only these plug-ins had loaded at start-up. Before the first service is asked
  // for.
  void setLoadedPlugins(providers::LoadedPlugins loaded) {
    providers::registerServiceGraph(
        *services, providers::Platform{midi, sleepWake, std::make_shared<FixedPackageInfo>(), clock, loaded, &addFile});
  }

  template <class S>
  S& get() {
    return services->get<S>();
  }
  // Destroys every service (the fakes stay, to be looked at).
  void shutDown() { services.reset(); }

  static std::filesystem::path scratchFolder() {
    static std::atomic<int> rigs{0};
    return std::filesystem::temp_directory_path() /
           ("mirel-rig-" + std::to_string(::getpid()) + "-" + std::to_string(++rigs));
  }

  FakeMidiConnection midi;
  FakeSleepWake sleepWake;
  VirtualLocalClock clock;
  core::InlineWorker worker;
  sound_file::FakeSoundConverter converter;
  card_reader::FakeCardReader cardReader;
  providers::AddFilePlatform addFile{worker, converter, cardReader, scratchFolder()};
  std::unique_ptr<core::ServiceContainer> services = std::make_unique<core::ServiceContainer>();  // last: goes first
};

}  // namespace test_support
