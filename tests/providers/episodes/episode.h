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

// One episode: the editor's whole service graph, the states of its screen (main screen,
// settings and sound pad panels, dialogs; screen.h) and a simulated device on one
// virtual loop; a generator seeded with `seed` interleaves unplug, replug, sleep, wake,
// lost, split and garbled blocks, a slow or silent device, edits on the device and
// edits through the services, and a user at the screen: settings rows, pad selectors,
// pad buttons and files, the effect, aux send point and MIDI CC dialogs (drags, typed
// values, OK, Cancel, Default), the file transfer button and its question, the SD card
// tests and the reset of all settings, and the device's questions answered in their
// dialogs (around an unplug now and then). The user does only what the screen lets
// them: nothing beside an open dialog, nothing on the panels while they are blocked.
// Then a quiet period, and checks: the editor is initialized again, its mirror equals
// the device, so does what every panel and open dialog shows, every edit the device
// took (acknowledged, or made through the screen) is in the device unless a later one
// replaced it, a cancelled MIDI CC dialog gave the device back the list it opened with,
// the keep-alive runs exactly when the device is not in file transfer mode, no request
// of an earlier connection is still pending, and nothing is left running once the
// screen and the services are gone. The same seed replays exactly.
Outcome runEpisode(std::uint32_t seed);

}  // namespace episodes
