// The full initialization of a device whose four pads hold 250 files each (about
// 1,010 request/reply pairs), in-process on virtual time: the editor's whole service
// graph over the fake MIDI connection and the simulated device. Prints the CPU time
// per pair spent by the editor (services, streams and the fake connection), measured
// as the whole run minus the simulator answering the same requests alone, and the
// ratio of the two.
//
// Run by hand: build/<preset>/bin/bench_initialization [runs]

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "core/virtual_scheduler.h"
#include "providers/device/device_initialization_service.h"
#include "support/graph/service_rig.h"

namespace {

constexpr int kFilesPerPad = 250;

sim::CardContents bigCard() {
  sim::CardContents card;
  for (int pad = 0; pad < sim::kPadCount; ++pad)
    for (int i = 0; i < kFilesPerPad; ++i) {
      char name[64];
      std::snprintf(name, sizeof name, "Pad %d take %03d.wav", pad + 1, i);
      sim::AudioFile file;
      file.name = name;
      file.sizeBytes = 288000;
      card.pads[static_cast<std::size_t>(pad)].push_back(file);
    }
  return card;
}

double cpuSeconds() { return static_cast<double>(std::clock()) / CLOCKS_PER_SEC; }

struct Run {
  double editorAndDevice;  // CPU s
  std::vector<std::vector<int>> requests;
};

Run initializeOnce() {
  core::VirtualScheduler loop;
  core::ScopedScheduler installed(loop);
  core::LogCapture quiet;
  test_support::ServiceRig rig;
  test_support::FakeDeviceOptions options;
  options.card = bigCard();
  rig.midi.addDevice(options);
  const double start = cpuSeconds();
  auto& init = rig.get<providers::DeviceInitializationService>();
  while (!init.isInitialized().value() && loop.now() < core::Duration(600'000)) loop.advance(core::Duration(1));
  const double took = cpuSeconds() - start;
  if (!init.isInitialized().value()) {
    std::fprintf(stderr, "the device was not initialized\n");
    std::exit(1);
  }
  Run run{took, {}};
  for (const auto& t : rig.midi.traffic())
    if (t.toDevice) run.requests.push_back(t.bytes);
  return run;
}

// The simulator alone, answering the same requests.
double deviceAlone(const std::vector<std::vector<int>>& requests) {
  core::VirtualScheduler loop;
  core::ScopedScheduler installed(loop);
  sim::Session device(sim::DeviceConfig{}, bigCard());
  const double start = cpuSeconds();
  for (const auto& r : requests) device.receive(r);
  return cpuSeconds() - start;
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::atoi(argv[1]) : 5;
  double best = 1e9, bestDevice = 1e9;
  std::size_t pairs = 0;
  for (int i = 0; i < runs; ++i) {
    const Run run = initializeOnce();
    pairs = run.requests.size();
    best = std::min(best, run.editorAndDevice);
    bestDevice = std::min(bestDevice, deviceAlone(run.requests));
  }
  const double editor = best - bestDevice;
  std::printf("full initialization, 4 pads x %d files: %zu request/reply pairs (best of %d runs)\n", kFilesPerPad, pairs,
              runs);
  std::printf("| part | CPU per pair |\n|---|---|\n");
  std::printf("| editor + simulated device | %.2f us |\n", 1e6 * best / static_cast<double>(pairs));
  std::printf("| simulated device alone | %.2f us |\n", 1e6 * bestDevice / static_cast<double>(pairs));
  std::printf("| editor (services, streams, fake connection) | %.2f us |\n", 1e6 * editor / static_cast<double>(pairs));
  std::printf("editor / device ratio: %.2f\n", editor / bestDevice);
  return 0;
}
