#pragma once

#include "core/stream.h"
#include "core/subjects.h"
#include "core/subscription.h"
#include "providers/device/device_initialization_service.h"
#include "providers/device/mode_reset.h"
#include "providers/device/parameter/global_setting_dump_service.h"
#include "providers/device/parameter/parameter_change_service.h"

namespace providers {

// Whether the device is in file transfer mode (it offers its SD card to the computer
// as a card reader), switching it on and off, and whether a switch is under way.
// Reset to off when a connection ends for good (a deinitialization with no other
// connection event for 3000 ms) or its initialization fails. Loop thread only.
class FileTransferModeService {
 public:
  static constexpr core::Duration kResetDebounce = kModeResetDebounce;
  static constexpr core::Duration kConfirmDelay{500};
  static constexpr core::Duration kConfirmLimit{5000};

  FileTransferModeService(GlobalSettingDumpService& dumps, ParameterChangeService& changes,
                          DeviceInitializationService& initialization);
  FileTransferModeService(const FileTransferModeService&) = delete;
  FileTransferModeService& operator=(const FileTransferModeService&) = delete;

  core::ValueStream<bool> isOn() const { return isOn_.stream(); }
  core::ValueStream<bool> isSwitching() const { return isSwitching_.stream(); }

  // Switches the mode when listened to: exactly one value, true when the device has
  // acknowledged the change and then confirmed the new mode in a global setting dump
  // (a dump that came before the acknowledgement does not count; the confirmation is
  // taken 500 ms after the dump, and must come within 5000 ms of the acknowledgement,
  // delay included), false on any failure; never an error. isOn() follows the
  // acknowledgement at once and keeps it when the confirmation fails. Switching off
  // first restarts the connection (the ports reopened, the whole initialization run
  // again) and sends the change once that has completed.
  //
  // isSwitching() is true from the listen until the value. A listener that cancels
  // before the value ends the switch there: the request or confirmation still under
  // way is dropped and isSwitching() goes back to false at once, so the file transfer
  // button does not stay disabled for a switch nobody waits for any more. isOn() keeps
  // whatever the device has acknowledged by then.
  core::Stream<bool> send(bool on);

 private:
  core::Stream<bool> switchAndConfirm(bool on);

  GlobalSettingDumpService& dumps_;
  ParameterChangeService& changes_;
  DeviceInitializationService& initialization_;
  core::ValueHolder<bool> isOn_{false};
  core::ValueHolder<bool> isSwitching_{false};
  core::SubscriptionBag subscriptions_;
};

}  // namespace providers
