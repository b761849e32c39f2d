#pragma once

#include <vector>

#include "traffic_log/traffic_line.h"

namespace providers {

// Hears every block that goes to or comes from the device's ports, while attached to a
// TrafficTap. `bytes` is only lent for the call: keep a copy. Loop thread only.
class TrafficListener {
 public:
  virtual ~TrafficListener() = default;
  // `direction`: in, received from the device; out, handed to the plug-in for the device.
  virtual void onTraffic(traffic_log::Direction direction, const std::vector<int>& bytes) = 0;
};

// The point where the MIDI link lets a monitor see its traffic. With no listener
// attached, passing a block costs one pointer test: nothing is copied or formatted.
// One listener at a time. Loop thread only.
class TrafficTap {
 public:
  bool attached() const { return listener_ != nullptr; }

  // False (and nothing changes) while another listener is attached.
  bool attach(TrafficListener& listener) {
    if (listener_ != nullptr && listener_ != &listener) return false;
    listener_ = &listener;
    return true;
  }
  // Does nothing unless `listener` is the one attached.
  void detach(const TrafficListener& listener) {
    if (listener_ == &listener) listener_ = nullptr;
  }

  void pass(traffic_log::Direction direction, const std::vector<int>& bytes) const {
    if (listener_ != nullptr) listener_->onTraffic(direction, bytes);
  }

 private:
  TrafficListener* listener_ = nullptr;
};

}  // namespace providers
