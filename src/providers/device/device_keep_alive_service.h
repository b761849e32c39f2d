#pragma once

#include "core/stream.h"
#include "core/subscription.h"
#include "providers/device/device_initialization_service.h"
#include "providers/device/file_transfer_mode_service.h"
#include "providers/device/parameter/parameter_service.h"

namespace providers {

// Exchanges keep-alive requests with the device while it is initialized and not in
// file transfer mode (whichever of the two changes last switches it on or off): a
// request, its acknowledgement (or rejection), 500 ms, the next.
// A request that goes unanswered through all its attempts restarts the initialization
// (once per failed attempt: each restart cancels the one before). Loop thread only.
class DeviceKeepAliveService {
 public:
  static constexpr core::Duration kPause{500};

  DeviceKeepAliveService(DeviceInitializationService& initialization, FileTransferModeService& fileTransfer,
                         ParameterService& parameters);
  DeviceKeepAliveService(const DeviceKeepAliveService&) = delete;
  DeviceKeepAliveService& operator=(const DeviceKeepAliveService&) = delete;

 private:
  core::Stream<bool> createKeepAliveStream();
  core::Stream<bool> keepAlive();

  DeviceInitializationService& initialization_;
  FileTransferModeService& fileTransfer_;
  ParameterService& parameters_;
  core::SubscriptionBag subscriptions_;
};

}  // namespace providers
