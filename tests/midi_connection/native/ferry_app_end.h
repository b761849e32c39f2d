#pragma once

// The application's end of the MIDI plug-in's channels, as the editor's host drives
// it: method calls and listen/cancel as encoded messages on a channels::Messenger,
// events collected as they arrive. Used with a core scheduler the test runs.

#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <map>
#include <thread>

#include "channels/codec/method_codec.h"
#include "channels/host_registrar.h"
#include "channels/messenger.h"
#include "core/scheduler.h"
#include "core/virtual_scheduler.h"

namespace midi_connection::testing {

using channels::Bytes;
using channels::MethodReply;
using channels::Value;
using channels::ValueList;
using channels::ValueMap;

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

// A host for the plug-in in a test: virtual time, a messenger, the application's end
// and a registrar for the plug-in (host_, registered by the test).
class FerryHarness {
 protected:
  FerryHarness() {
    host_ = std::make_unique<channels::HostRegistrar>(messenger_.plugins(), "ferry");
    app_.collect("midi_connection/notification_event");
    app_.collect("midi_connection/message_event");
  }
  ~FerryHarness() {
    host_.reset();
    scheduler_.runUntilIdle();
  }

  // One call, answered exactly once; the decoded reply.
  MethodReply call(const std::string& method, const Value& arguments,
                   const std::string& channel = "midi_connection/device_method") {
    int answers = 0;
    std::optional<MethodReply> reply;
    app_.call(channel, method, arguments, [&](std::optional<MethodReply> answer) {
      ++answers;
      reply = std::move(answer);
    });
    scheduler_.runUntilIdle();
    EXPECT_EQ(answers, 1) << method;
    EXPECT_TRUE(reply.has_value()) << method << ": undecodable reply";
    return reply.value_or(MethodReply{});
  }
  // The result of a call that must succeed.
  Value result(const std::string& method, const Value& arguments) {
    const MethodReply reply = call(method, arguments);
    EXPECT_EQ(reply.kind, MethodReply::Kind::success) << method;
    return reply.result;
  }
  void listen(const std::string& channel) { EXPECT_EQ(call("listen", Value(), channel).kind, MethodReply::Kind::success); }
  void cancel(const std::string& channel) { EXPECT_EQ(call("cancel", Value(), channel).kind, MethodReply::Kind::success); }

  // For a real MIDI server only: runs the loop (and, with `tick`, moves virtual time
  // on by `tick` each round) until `condition` holds or `timeout` of real time passed.
  bool pumpUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout,
                 std::chrono::milliseconds tick = std::chrono::milliseconds(0)) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
      if (tick.count() > 0) scheduler_.advance(tick);
      scheduler_.runUntilIdle();
      if (condition()) return true;
      if (std::chrono::steady_clock::now() >= deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  }

  core::VirtualScheduler scheduler_;
  core::ScopedScheduler scoped_{scheduler_};
  channels::Messenger messenger_;
  FerryAppEnd app_{messenger_.app()};
  std::unique_ptr<channels::HostRegistrar> host_;
};

}  // namespace midi_connection::testing
