#pragma once

#include <optional>

#include "core/stream.h"
#include "core/subjects.h"
#include "core/subscription.h"
#include "models/parameter/parameter_change.h"
#include "providers/device/parameter/midi/midi_message_service.h"

namespace providers {

struct ChangeRequestOptions {
  // Per attempt; none: the default of the request contract, zero: no limit.
  std::optional<core::Duration> timeLimit = std::nullopt;
  bool showLog = true;
};

// Parameter changes both ways: those the device sends (its own controls, its errors
// and questions) and the editor's, with or without waiting for the acknowledgement.
// Loop thread only.
class ParameterChangeService {
 public:
  explicit ParameterChangeService(MidiMessageService& messages);
  ParameterChangeService(const ParameterChangeService&) = delete;
  ParameterChangeService& operator=(const ParameterChangeService&) = delete;

  core::Stream<parameter::ParameterChange> onReceived() const { return onReceived_.stream(); }

  // A request: true when the device acknowledges the change, false when it rejects it
  // (error acknowledgement); an acknowledgement of another type is not the answer.
  core::Stream<bool> sendRequest(const parameter::ParameterChange& change, ChangeRequestOptions options = {});
  // Sends the change without waiting for an acknowledgement; starts when called, done
  // when handed over.
  core::Stream<core::Unit> send(const parameter::ParameterChange& change);

  // The answer `reply` gives a request of `type`: true, false (rejected), or none
  // (not the answer: keep waiting).
  static std::optional<bool> handleResponse(const midi::Message& reply, parameter::ParameterType type, bool showLog);

 private:
  MidiMessageService& messages_;
  core::EventSubject<parameter::ParameterChange> onReceived_;
  core::SubscriptionBag subscriptions_;
};

}  // namespace providers
