#pragma once

// A stand-in for the device on a real JACK server: a "Mirel" client with an input
// port and an output port named "Editor" (RtMidi virtual ports), which sends every
// message it receives straight back.

#include <RtMidi.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace midi_connection::testing {

class LoopbackDevice {
 public:
  LoopbackDevice() {
    in_.setErrorCallback(&LoopbackDevice::quiet, nullptr);
    out_.setErrorCallback(&LoopbackDevice::quiet, nullptr);
    in_.ignoreTypes(false, false, false);
    in_.setCallback(&LoopbackDevice::echo, this);
    in_.openVirtualPort("Editor");
    out_.openVirtualPort("Editor");
  }
  LoopbackDevice(const LoopbackDevice&) = delete;
  LoopbackDevice& operator=(const LoopbackDevice&) = delete;

  // Sends a message of the device's own (the device's thread is the caller's).
  void send(const std::vector<std::uint8_t>& message) { out_.sendMessage(&message); }
  int received() const { return received_.load(); }

 private:
  static void quiet(RtMidiError::Type, const std::string&, void*) {}
  // JACK's process thread of the input client.
  static void echo(double, std::vector<unsigned char>* message, void* self) {
    auto* device = static_cast<LoopbackDevice*>(self);
    ++device->received_;
    device->out_.sendMessage(message);
  }

  RtMidiOut out_{RtMidi::UNIX_JACK, "Mirel"};
  RtMidiIn in_{RtMidi::UNIX_JACK, "Mirel"};
  std::atomic<int> received_{0};
};

}  // namespace midi_connection::testing
