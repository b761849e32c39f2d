#pragma once

// A host for the plug-in in a test: virtual time, a messenger, the application's end
// of the plug-in's channels and a registrar for the plug-in (host_, which the test
// registers the plug-in with).

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "channels/host_registrar.h"
#include "channels/messenger.h"
#include "core/scheduler.h"
#include "core/virtual_scheduler.h"
#include "midi_connection/native/ferry_app_end.h"

namespace midi_connection::testing {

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
