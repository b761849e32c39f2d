#pragma once

// The narrow interface between MidiDeviceManager and the operating system's MIDI
// service. One implementation per platform (backends/linux, backends/winmm) and an
// in-process one for tests (backends/fake).
//
// Threads: every function here is called on the thread the manager lives on (the
// plug-in's port thread, port_thread.h: any of them may wait as long as the system
// does not answer), except the block callback of an open input port, which the backend
// calls on a thread of its own (the MIDI driver's thread).

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "midi_connection/channel_names.h"

namespace midi_connection {

enum class PortDirection { input, output };

// kInputDirection (0) is input; every other code is output (the channel's "direction" rule).
constexpr PortDirection directionFromCode(std::int64_t code) {
  return code == kInputDirection ? PortDirection::input : PortDirection::output;
}

// One port as the system lists it.
struct PortInfo {
  // UTF-8; what the user sees and what the device's ports are recognised by.
  std::string name;
  // UTF-8; tells apart ports with the same name (may be empty).
  std::string interfacePath;
  friend bool operator==(const PortInfo&, const PortInfo&) = default;
};

using Block = std::span<const std::uint8_t>;

// One received block: a whole or partial System Exclusive message, or one short
// message as exactly three bytes. The bytes are valid only during the call.
using BlockCallback = std::function<void(Block block)>;

// An open input port. Destroying it closes it (the result is not used).
class BackendInputPort {
 public:
  virtual ~BackendInputPort() = default;
  // true: the port is closed; the block callback is not running and will not be
  // called again. false: the system refused; the port stays open and delivers.
  virtual bool close() = 0;
};

// An open output port. Destroying it closes it (the result is not used).
class BackendOutputPort {
 public:
  virtual ~BackendOutputPort() = default;
  // Hands one non-empty block to the system as one message. false when the system
  // refuses it, including a block larger than the port can carry (it is never cut
  // or dropped silently).
  virtual bool send(Block block) = 0;
  // true: closed. false: the system refused; the port stays open and usable.
  virtual bool close() = 0;
};

class MidiBackend {
 public:
  virtual ~MidiBackend() = default;

  // The ports of one direction in the system's order. Entry i is port number i until
  // the next listPorts() of that direction; an entry the system cannot describe is
  // none (it keeps its number).
  virtual std::vector<std::optional<PortInfo>> listPorts(PortDirection direction) = 0;

  // How many ports of one direction exist now (polled once a second).
  virtual std::uint32_t countPorts(PortDirection direction) = 0;

  // From now until the backend is destroyed, calls `changed` whenever the system tells
  // that a port came or went (not the backend's own ports), on whatever thread the
  // system tells it; `changed` must only hand the news on. Called once. A system that
  // tells nothing (Windows MIDI) never calls it: the port counts, polled once a
  // second, are all there is.
  virtual void watchPorts(std::function<void()> changed) { (void)changed; }

  // The MIDI systems of the computer that answer now, by name ("ALSA", "JACK",
  // "Windows MIDI"). Empty when none does: then no port is listed, whatever is
  // plugged in, until one starts.
  virtual std::vector<std::string> systems() = 0;

  // Opens input port `portNumber` of the last listing; `onBlock` receives its data
  // from then on until close. nullptr when the port cannot be opened.
  virtual std::unique_ptr<BackendInputPort> openInput(std::uint32_t portNumber, BlockCallback onBlock) = 0;

  // Opens output port `portNumber` of the last listing; nullptr when it cannot.
  virtual std::unique_ptr<BackendOutputPort> openOutput(std::uint32_t portNumber) = 0;
};

// A repeating timer for the device watch, and the way the system's port notifications
// reach the manager: both run on the thread the timer serves. The platform's timers
// (the registrar's delayed tasks, Windows' SetTimer) serve the platform thread; the
// port thread relays them to the manager (port_thread.h).
class WatchTimer {
 public:
  // Stops the timer: no tick runs after the destructor has returned.
  virtual ~WatchTimer() = default;
  // Calls `tick` every `period` on the timer's thread until destroyed. Called once, on
  // that thread.
  virtual void start(std::chrono::milliseconds period, std::function<void()> tick) = 0;
  // Runs `task` once on the timer's thread, soon. Any thread. A task still waiting
  // when the timer is destroyed never runs.
  virtual void post(std::function<void()> task) = 0;
};

}  // namespace midi_connection
