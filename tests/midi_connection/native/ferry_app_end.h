#pragma once

// The application's end of the MIDI plug-in's channels, as the editor's host drives
// it: method calls and listen/cancel as encoded messages on a channels::Messenger,
// events collected as they arrive. Used with a core scheduler the test runs.

#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "channels/codec/method_codec.h"
#include "channels/messenger.h"

namespace midi_connection::testing {

using channels::Bytes;
using channels::MethodReply;
using channels::Value;
using channels::ValueList;
using channels::ValueMap;
using channels::describe;

class FerryAppEnd {
 public:
  explicit FerryAppEnd(channels::BinaryMessenger app) : app_(std::move(app)) {}
  FerryAppEnd(const FerryAppEnd&) = delete;
  FerryAppEnd& operator=(const FerryAppEnd&) = delete;
  ~FerryAppEnd() {
    for (const std::string& channel : collecting_) app_.setMessageHandler(channel, {});
  }

  // Sends a call; `onReply` gets the decoded answer on the platform thread (none when
  // the answer cannot be decoded).
  void call(const std::string& channel, const std::string& method, const Value& arguments,
            std::function<void(std::optional<MethodReply>)> onReply) {
    app_.send(channel, channels::encodeMethodCall(method, arguments), [onReply](Bytes reply) {
      auto decoded = channels::decodeReply(reply);
      onReply(decoded.ok() ? std::optional<MethodReply>(decoded.value()) : std::nullopt);
    });
  }

  // Sends raw bytes on a channel; the answer's bytes go to `onReply`.
  void sendRaw(const std::string& channel, Bytes message, std::function<void(Bytes)> onReply) {
    app_.send(channel, std::move(message), std::move(onReply));
  }

  // From now on records every event sent on `channel` (decoded envelopes).
  void collect(const std::string& channel) {
    collecting_.push_back(channel);
    app_.setMessageHandler(channel, [this, channel](Bytes message, channels::Reply) {
      auto decoded = channels::decodeReply(message);
      std::lock_guard lock(mutex_);
      events_[channel].push_back(decoded.ok() ? decoded.value() : MethodReply{});
    });
  }

  // The success events of `channel` so far (error envelopes are kept as errors).
  std::vector<MethodReply> events(const std::string& channel) {
    std::lock_guard lock(mutex_);
    return events_[channel];
  }
  std::vector<Value> values(const std::string& channel) {
    std::vector<Value> result;
    for (const MethodReply& event : events(channel)) result.push_back(event.result);
    return result;
  }
  void clear(const std::string& channel) {
    std::lock_guard lock(mutex_);
    events_[channel].clear();
  }

 private:
  channels::BinaryMessenger app_;
  std::vector<std::string> collecting_;
  std::mutex mutex_;
  std::map<std::string, std::vector<MethodReply>> events_;
};

// A message event as the plug-in sends it.
inline Value messageEvent(const std::string& handleId, Bytes msg) {
  return Value(ValueMap{{Value("handleId"), Value(handleId)}, {Value("msg"), Value(std::move(msg))}});
}

inline Value args(ValueMap entries) { return Value(std::move(entries)); }

}  // namespace midi_connection::testing
