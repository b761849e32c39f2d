/*
 * Joins a device and its responder to one buffer: blocks the responder sends are appended to
 * sent_, and receive(), advance() and takeSent() each hand over everything gathered so far and
 * leave it empty.
 */
#include "sim/responder/session.h"

#include <utility>

namespace sim {

Session::Session(DeviceConfig config) : device_(std::move(config)), responder_(device_) { collect(); }

Session::Session(DeviceConfig config, CardContents card)
    : device_(std::move(config), std::move(card)), responder_(device_) {
  collect();
}

void Session::collect() {
  responder_.setOnSend([this](const midi::Message& block) { sent_.push_back(block); });
}

std::vector<midi::Message> Session::receive(const midi::Message& block) {
  responder_.receive(block);
  return takeSent();
}

std::vector<midi::Message> Session::advance(Millis ms) {
  responder_.advance(ms);
  return takeSent();
}

std::vector<midi::Message> Session::takeSent() { return std::exchange(sent_, {}); }

}  // namespace sim
