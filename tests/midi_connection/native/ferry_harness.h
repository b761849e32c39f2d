#pragma once

// A host for the plug-in in a test: virtual time, a messenger, the application's end
// of the plug-in's channels and a registrar for the plug-in (host_, which the test
// registers the plug-in with).
//
// The plug-in does its port work on a thread of its own and answers from there, so a
// call's answer, and what the work sends, reach the loop a little later in real time:
// call() runs the loop until the answer is in (for at most kAnswerPatience), and
// settle() waits for everything asked of the plug-in so far.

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

// Generous: a sanitizer build on a busy machine is many times slower.
inline constexpr std::chrono::milliseconds kAnswerPatience{20000};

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
    auto answers = std::make_shared<int>(0);
    auto reply = std::make_shared<std::optional<MethodReply>>();
    app_.call(channel, method, arguments, [answers, reply](std::optional<MethodReply> answer) {
      ++*answers;
      *reply = std::move(answer);
    });
    pumpUntil([&] { return *answers > 0; }, kAnswerPatience);
    scheduler_.runTurn();  // a second answer, sent with the first, would be here by now
    EXPECT_EQ(*answers, 1) << method;
    EXPECT_TRUE(reply->has_value()) << method << ": undecodable reply";
    return reply->value_or(MethodReply{});
  }
  // Returns once the plug-in has done all the work asked of it so far and the loop has
  // delivered what that work sent: a call the port thread answers after that work (its
  // answer comes after the events it sent before). Not while the MIDI system stalls.
  void settle() { call("getMidiSystems", Value()); }
  // The result of a call that must succeed.
  Value result(const std::string& method, const Value& arguments) {
    const MethodReply reply = call(method, arguments);
    EXPECT_EQ(reply.kind, MethodReply::Kind::success) << method;
    return reply.result;
  }
  // A listening, and the work it asks of the plug-in done (the device watch started).
  void listen(const std::string& channel) {
    EXPECT_EQ(call("listen", Value(), channel).kind, MethodReply::Kind::success);
    settle();
  }
  // Virtual time moves on by `by`, and the device watch's work of that time is done.
  void advance(std::chrono::milliseconds by) {
    scheduler_.advance(by);
    settle();
  }
  void cancel(const std::string& channel) { EXPECT_EQ(call("cancel", Value(), channel).kind, MethodReply::Kind::success); }

  // Runs the loop (and, with `tick`, moves virtual time on by `tick` each round) until
  // `condition` holds or `timeout` of real time passed. The loop runs in turns, the
  // condition asked after each: a driver thread may keep it busy for good.
  bool pumpUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout,
                 std::chrono::milliseconds tick = std::chrono::milliseconds(0)) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
      if (tick.count() > 0) scheduler_.advance(tick);
      while (scheduler_.runTurn()) {
        if (condition()) return true;
        if (std::chrono::steady_clock::now() >= deadline) return false;
      }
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
