#pragma once

#include <optional>

#include "core/stream.h"
#include "core/subjects.h"
#include "core/subscription.h"
#include "models/parameter/adv_patch_data.h"
#include "providers/device/parameter/midi/midi_message_service.h"
#include "providers/platform/app_version_service.h"

namespace providers {

// The device's advanced patch data: every dump received (replies and reports made on
// its own), the requests for the pads' files and the default MIDI CC table, and the
// editor's version report, which the device also asks for on its own (answered at
// once). Loop thread only.
class AdvPatchDataDumpService {
 public:
  AdvPatchDataDumpService(MidiMessageService& messages, AppVersionService& appVersion);
  AdvPatchDataDumpService(const AdvPatchDataDumpService&) = delete;
  AdvPatchDataDumpService& operator=(const AdvPatchDataDumpService&) = delete;

  core::Stream<parameter::AdvPatchDataDump> onReceived() const { return onReceived_.stream(); }

  // Requests; the reply must be of the asked type and, where a pad is named, that pad.
  core::Stream<parameter::FileNumData> sendFileNumRequest(int padNumber);
  core::Stream<parameter::FileNameData> sendFileNameRequest(int padNumber, int indexHigh, int indexLow);
  core::Stream<parameter::FileNameData> sendAssignFileNameRequest(int padNumber);
  core::Stream<parameter::MidiCCNumberDefaultData> sendMidiCCNumberDefaultRequest();

  // The editor's version (the current value of the version service when listened to):
  // with waitResponse, true when the device acknowledges it, false when it rejects it;
  // without, true once it is handed over.
  core::Stream<bool> sendAppVersion(bool waitResponse = false);

  // The reply data of `type` (and of `padNumber`, for pad data) in `reply`, or none.
  template <class T>
  static std::optional<T> handleResponse(const midi::Message& reply, parameter::AdvPatchDataType type,
                                         std::optional<int> padNumber = std::nullopt) {
    auto dump = parameter::parseAdvPatchDataDump(reply);
    if (!dump || dump->type() != type) return std::nullopt;
    const T* data = std::get_if<T>(&dump->data());
    if (!data) return std::nullopt;
    if (padNumber) {
      const auto pad = parameter::soundPadNumber(dump->data());
      if (pad && *pad != *padNumber) return std::nullopt;
    }
    return *data;
  }

 private:
  void handleRequest(parameter::AdvPatchDataType type);

  MidiMessageService& messages_;
  AppVersionService& appVersion_;
  core::EventSubject<parameter::AdvPatchDataDump> onReceived_;
  core::SubscriptionBag subscriptions_;
};

}  // namespace providers
