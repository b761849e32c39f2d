#pragma once

#include <cstdint>
#include <optional>
#include <type_traits>
#include <utility>

#include "core/stream.h"
#include "core/subjects.h"
#include "core/subscription.h"
#include "models/midi/message.h"
#include "providers/device/parameter/midi/midi_device_service.h"
#include "providers/device/parameter/midi/sysex_receiver.h"

namespace providers {

// Options of one request; see MidiMessageService::sendRequest.
struct RequestOptions {
  int retryCount = 5;  // attempts after the first
  bool showLog = true;
  // The time allowed per attempt, sending included. None: 1000 ms; zero or less: no
  // limit (the request waits for its reply for ever and is never sent again).
  std::optional<core::Duration> timeLimit = std::nullopt;
};

// Payload of the error a request ends with when the connection it was sent on ends.
struct ConnectionEndedError {};

// The one path of messages to and from the device: complete messages reassembled from
// the plug-in's blocks (onReceived), messages sent without waiting (send), and
// requests that wait for their reply (sendRequest). Loop thread only.
class MidiMessageService {
 public:
  static constexpr core::Duration kDefaultTimeLimit{1000};

  explicit MidiMessageService(MidiDeviceService& device);
  MidiMessageService(const MidiMessageService&) = delete;
  MidiMessageService& operator=(const MidiMessageService&) = delete;

  // Every complete message received from now on (no replay).
  core::Stream<midi::Message> onReceived() const { return onReceived_.stream(); }

  // Sends `msg` (logged); starts when called, done when the plug-in has answered.
  // Never fails because the device is not connected.
  core::Stream<core::Unit> send(const midi::Message& msg) { return device_.sendMessage(msg, true); }

  // A request: nothing happens until the stream is listened to. Each attempt sends
  // `msg`, then passes every message received from then on to `mapper` (message →
  // optional reply); the first reply ends the attempt. An attempt without
  // a reply within the time limit fails and the next one starts at once. Yields the
  // first reply once, then done; when every attempt failed, one error per attempt
  // (TimeoutError payloads), then done.
  //
  // The request belongs to the connection open when it is listened to (its first
  // attempt goes out at once), or to none. When that changes (the connection ends, or
  // one opens for a request sent while none was open), the request ends at once with
  // one error (ConnectionEndedError): nothing of it reaches another connection, and no
  // message received there answers it, also when it has no time limit.
  template <class Mapper>
  auto sendRequest(midi::Message msg, Mapper mapper, RequestOptions options = {})
      -> core::Stream<typename std::invoke_result_t<Mapper&, const midi::Message&>::value_type> {
    using T = typename std::invoke_result_t<Mapper&, const midi::Message&>::value_type;
    return core::defer([this, msg, mapper, options] {
      const bool showLog = options.showLog;
      // The attempt listens from the moment it sends, not from the plug-in's
      // confirmation: a quick device can answer before the confirmation comes back.
      // Received messages are posted to the loop, so none of this attempt's replies can
      // arrive before the listening starts; an earlier attempt's late reply, which
      // answers the same message, is as good.
      core::Stream<T> attempt = core::defer([this, msg, mapper, showLog] {
                                  core::Stream<T> replies = onReceived().filterMap(mapper);
                                  core::Stream<T> sent = device_.sendMessage(msg, showLog).filterMap(
                                      [](core::Unit) { return std::optional<T>(); });
                                  return core::merge(replies, sent);
                                })
                                    .first()
                                    .timeout(options.timeLimit.value_or(kDefaultTimeLimit));
      return attempt.retry(options.retryCount)
          .interruptedBy(connectionEnded(device_.connection(), msg, showLog), kConnectionEnded);
    });
  }

 private:
  static inline const core::Error kConnectionEnded =
      core::Error::of("The connection the request was sent on has ended", ConnectionEndedError{});

  // One value once the connection is no longer `sentOn` (a number, or none).
  core::Stream<core::Unit> connectionEnded(std::optional<std::uint64_t> sentOn, const midi::Message& msg,
                                           bool showLog) const;

  MidiDeviceService& device_;
  SysExReceiver receiver_;
  core::EventSubject<midi::Message> onReceived_;
  core::SubscriptionBag subscriptions_;
};

}  // namespace providers
