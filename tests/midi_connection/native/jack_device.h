#pragma once

// A stand-in for the device on a real JACK server: a "Mirel" client with an input
// port and an output port named "Editor" (two clients, "Mirel" and "Mirel-01", one per
// port), which sends every message it receives straight back. Built on jack_midi,
// whose ports open and close safely.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "jack_midi/jack_midi_client.h"

namespace midi_connection::testing {

class LoopbackDevice {
 public:
  LoopbackDevice() {
    out_ = jack_midi::OutputPort::open("Mirel", "Editor");
    in_ = jack_midi::InputPort::open("Mirel", "Editor", [this](std::span<const std::uint8_t> message) {
      ++received_;
      // The input's process thread: never wait for room here.
      if (out_) out_->send(message, std::chrono::milliseconds(0));
    });
  }
  LoopbackDevice(const LoopbackDevice&) = delete;
  LoopbackDevice& operator=(const LoopbackDevice&) = delete;

  // Whether both ports exist (a JACK server answered).
  bool open() const { return in_ && out_; }
  // Whether the server went away.
  bool gone() const { return out_ && out_->gone(); }
  // Sends a message of the device's own (the device's thread is the caller's).
  void send(const std::vector<std::uint8_t>& message) {
    if (out_) out_->send(message);
  }
  int received() const { return received_.load(); }

 private:
  std::atomic<int> received_{0};
  std::unique_ptr<jack_midi::OutputPort> out_;
  std::unique_ptr<jack_midi::InputPort> in_;  // goes first: its callback uses out_
};

}  // namespace midi_connection::testing
