#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace episodes {

// What one episode found: the steps it took (for a failure's report) and what was
// wrong at its end. Empty `problems` is a pass.
struct Outcome {
  std::vector<std::string> steps;
  std::vector<std::string> problems;
  std::vector<std::string> log;  // the editor's developer log lines
  bool neededReplug = false;  // the editor only came back after a final unplug/replug
};

// One episode: the editor's whole service graph and a simulated device on one virtual
// loop; a generator seeded with `seed` interleaves unplug, replug, sleep, wake, lost,
// split and garbled blocks, a slow or silent device, edits on the device and edits
// through the services, file transfer mode switched from the editor, files that the
// device must resample (its question answered around an unplug) and SD card tests
// (started and confirmed around a replug). Then a quiet period, and checks: the editor
// is initialized again, its mirror equals the device, every acknowledged edit is in the
// device, the keep-alive runs exactly when the device is not in file transfer mode, no
// request of an earlier connection is still pending, and nothing is left running once
// the services are gone. The same seed replays exactly.
Outcome runEpisode(std::uint32_t seed);

}  // namespace episodes
