#pragma once

#include "core/stream.h"
#include "core/subjects.h"
#include "core/subscription.h"
#include "models/midi/recorder_editor_message.h"
#include "providers/device/parameter/midi/midi_message_service.h"

namespace providers {

// The device's SD card reports: every one received, and the request for one. Loop
// thread only.
class RecorderEditorMessageService {
 public:
  explicit RecorderEditorMessageService(MidiMessageService& messages);
  RecorderEditorMessageService(const RecorderEditorMessageService&) = delete;
  RecorderEditorMessageService& operator=(const RecorderEditorMessageService&) = delete;

  core::Stream<midi::SdCardRemainSend> onReceived() const { return onReceived_.stream(); }
  core::Stream<midi::SdCardRemainSend> sendRequest();

 private:
  MidiMessageService& messages_;
  core::EventSubject<midi::SdCardRemainSend> onReceived_;
  core::SubscriptionBag subscriptions_;
};

}  // namespace providers
