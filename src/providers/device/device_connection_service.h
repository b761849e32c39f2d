#pragma once

#include "core/stream.h"
#include "core/subscription.h"
#include "models/midi/identity.h"
#include "providers/device/identity_request_service.h"
#include "providers/device/parameter/midi/midi_device_service.h"
#include "providers/platform/app_life_cycle_service.h"

namespace providers {

// Decides when to look for the device: at start-up (from the constructor), on every
// port notification and on wake; closes its ports when the computer goes to sleep.
// Also runs the identity request with its attempts. Loop thread only.
class DeviceConnectionService {
 public:
  static constexpr int kIdentityRetries = 5;
  static constexpr int kForcedIdentityRetries = 30;

  DeviceConnectionService(MidiDeviceService& device, AppLifeCycleService& lifeCycle, IdentityRequestService& identity);
  DeviceConnectionService(const DeviceConnectionService&) = delete;
  DeviceConnectionService& operator=(const DeviceConnectionService&) = delete;

  // Each attempt connects (reading the ports anew), then asks for the identity; up to
  // 6 attempts, or 31 with forceReconnect (whose first attempt closes the open pair and
  // the next one opens it again; the others keep it). Yields the first accepted reply;
  // when all fail, one error per attempt, and the pair is left open.
  core::Stream<midi::IdentityReply> sendIdentityRequest(bool forceReconnect);

  MidiDeviceService& midiDevice() { return device_; }

 private:
  core::Stream<core::Unit> connect(bool forceReconnect = false) { return device_.connect(forceReconnect); }

  MidiDeviceService& device_;
  AppLifeCycleService& lifeCycle_;
  IdentityRequestService& identity_;
  core::SubscriptionBag subscriptions_;
};

}  // namespace providers
