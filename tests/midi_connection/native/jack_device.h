#pragma once

// A stand-in for the device on a real JACK server: a "Mirel" client with an input
// port and an output port named "Editor" (two clients, "Mirel" and "Mirel-01", as a
// client cannot have two ports of one name), which sends every message it receives
// straight back. Built on jack_midi::Client, whose ports close safely while the
// clients run; both clients are stopped before either closes.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "midi_connection/native/backends/jack/jack_midi_client.h"

namespace midi_connection::testing {

class LoopbackDevice {
 public:
  LoopbackDevice() {
    outClient_ = jack_midi::Client::open("Mirel");
    inClient_ = jack_midi::Client::open("Mirel");
    if (!outClient_ || !inClient_) return;
    out_ = outClient_->openOutput("Editor");
    in_ = inClient_->openInput("Editor", [this](std::span<const std::uint8_t> message) {
      ++received_;
      // The input client's process thread: never wait for room here.
      if (out_) out_->send(message, std::chrono::milliseconds(0));
    });
  }
  ~LoopbackDevice() {
    if (inClient_) inClient_->stop();
    if (outClient_) outClient_->stop();
    in_.reset();
    out_.reset();
  }
  LoopbackDevice(const LoopbackDevice&) = delete;
  LoopbackDevice& operator=(const LoopbackDevice&) = delete;

  // Whether both ports exist (a JACK server answered).
  bool open() const { return in_ && out_; }
  // Whether the server went away.
  bool gone() const { return outClient_ && outClient_->gone(); }
  // Sends a message of the device's own (the device's thread is the caller's).
  void send(const std::vector<std::uint8_t>& message) {
    if (out_) out_->send(message);
  }
  int received() const { return received_.load(); }

 private:
  std::unique_ptr<jack_midi::Client> outClient_;
  std::unique_ptr<jack_midi::Client> inClient_;
  std::unique_ptr<jack_midi::OutputPort> out_;
  std::unique_ptr<jack_midi::InputPort> in_;
  std::atomic<int> received_{0};
};

}  // namespace midi_connection::testing
