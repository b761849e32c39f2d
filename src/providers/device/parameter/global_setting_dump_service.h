#pragma once

#include "core/stream.h"
#include "core/subjects.h"
#include "core/subscription.h"
#include "models/parameter/global_setting_dump.h"
#include "providers/device/parameter/midi/midi_message_service.h"

namespace providers {

// The device's global setting dumps: every one received, whoever asked for it, and
// the request for one. Loop thread only.
class GlobalSettingDumpService {
 public:
  explicit GlobalSettingDumpService(MidiMessageService& messages);
  GlobalSettingDumpService(const GlobalSettingDumpService&) = delete;
  GlobalSettingDumpService& operator=(const GlobalSettingDumpService&) = delete;

  core::Stream<parameter::GlobalSettingDump> onReceived() const { return onReceived_.stream(); }
  // A request for the dump.
  core::Stream<parameter::GlobalSettingDump> sendRequest();

 private:
  MidiMessageService& messages_;
  core::EventSubject<parameter::GlobalSettingDump> onReceived_;
  core::SubscriptionBag subscriptions_;
};

}  // namespace providers
