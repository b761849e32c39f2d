#pragma once

#include <optional>
#include <string>

#include "core/stream.h"
#include "core/subjects.h"
#include "core/subscription.h"
#include "models/midi/identity.h"
#include "providers/device/device_connection_service.h"
#include "providers/device/device_initialization_event.h"
#include "providers/device/parameter/adv_patch_data_dump_service.h"
#include "providers/device/parameter/device_date_time_service.h"
#include "providers/device/parameter/parameter_service.h"
#include "providers/device/parameter/sd_card_info_service.h"
#include "providers/device/parameter/sound_pad_file_name_service.h"

namespace providers {

// Runs the initialization sequence whenever a new pair of ports opens: identity (up to
// 6 attempts), firmware check (a Mirel needs 1.11), global setting dump, the editor's
// version (acknowledged), SD card, the pads' files, date and time. Publishes whether
// the device is initialized, its model and firmware version, and the connection's
// events; clears the per-connection data when a connection ends. Loop thread only.
class DeviceInitializationService {
 public:
  DeviceInitializationService(DeviceConnectionService& connection, AdvPatchDataDumpService& advPatchData,
                              ParameterService& parameters, SdCardInfoService& sdCard,
                              SoundPadFileNameService& fileNames, DeviceDateTimeService& dateTime);
  DeviceInitializationService(const DeviceInitializationService&) = delete;
  DeviceInitializationService& operator=(const DeviceInitializationService&) = delete;

  core::ValueStream<bool> isInitialized() const { return isInitialized_.stream(); }
  // The initialized device's formatted firmware version ("1.11"), or none.
  core::ValueStream<std::optional<std::string>> deviceVersion() const { return deviceVersion_.stream(); }
  // The last model found; kept when a connection ends.
  core::ValueStream<midi::DeviceType> deviceType() const { return deviceType_.stream(); }
  core::Stream<DeviceInitializationEvent> onEvent() const { return onEvent_.stream(); }

  // Ends the current connection's initialized state and starts a new sequence.
  void initialize();
  // The sequence itself (lazy): yields the accepted identity reply once, after the last
  // step. On its first error it logs "Device initialization failed", ends the
  // initialized state, publishes the error event and ends with that event as its
  // error (payload DeviceInitializationEvent). One that completes while the device is
  // not initialized and no sequence of initialize() is under way (it failed) makes the
  // device initialized, as that one would have.
  core::Stream<midi::IdentityReply> startCommunication(bool forceReconnect = false);

  // True for a Mirel whose formatted version reads as a number below 1.11.
  static bool isFirmwareTooOld(const midi::IdentityReply& reply);

 private:
  core::Stream<core::Unit> initDevice();
  void markInitialized(const midi::IdentityReply& reply);
  void cancel();

  DeviceConnectionService& connection_;
  AdvPatchDataDumpService& advPatchData_;
  ParameterService& parameters_;
  SdCardInfoService& sdCard_;
  SoundPadFileNameService& fileNames_;
  DeviceDateTimeService& dateTime_;

  core::ValueHolder<bool> isInitialized_{false};
  core::ValueHolder<std::optional<std::string>> deviceVersion_{std::nullopt};
  core::ValueHolder<midi::DeviceType> deviceType_{midi::DeviceType::mirel};
  core::EventSubject<DeviceInitializationEvent> onEvent_;
  core::Subscription sequence_;  // the sequence under way
  core::SubscriptionBag subscriptions_;
};

}  // namespace providers
