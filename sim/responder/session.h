#pragma once

#include <vector>

#include "models/midi/message.h"
#include "sim/device/device.h"
#include "sim/responder/responder.h"

namespace sim {

// A simulated device for tests, all in one: the Device, its Responder, and the blocks
// it sent, collected in order. Feed it what the editor sends, move its virtual time,
// read what came back:
//
//   sim::Session device;                                   // a Mirel, firmware 0111
//   auto reply = device.receive(midi::SysEx::buildUnivNonRTSysEx());
//   // reply: the identity reply, then the device's version request
//   device.receive(keepAlive);                             // → F0 52 00 00 00 0B F7
//   auto later = device.advance(1000);                     // test progress, pads that stop, …
//
// A service test that wants the bytes elsewhere (a fake MIDI connection) sets
// responder().setOnSend() itself instead; receive() and advance() then return nothing.
class Session {
 public:
  explicit Session(DeviceConfig config = {});
  Session(DeviceConfig config, CardContents card);

  Device& device() { return device_; }
  Responder& responder() { return responder_; }

  // Feeds a block from the editor; returns what the device sent since the last call,
  // normally its immediate answer.
  std::vector<midi::Message> receive(const midi::Message& block);
  // Moves virtual time on; returns what the device sent since the last call.
  std::vector<midi::Message> advance(Millis ms);
  // What the device sent since the last call (after commands given to the device
  // directly, such as device().pressPad(0)).
  std::vector<midi::Message> takeSent();

 private:
  void collect();

  Device device_;
  Responder responder_;
  std::vector<midi::Message> sent_;
};

}  // namespace sim
