// The sleep/wake plug-in through its channel, with the fake power notifications:
// the application's side is played with raw method calls on the messenger, so the
// exact protocol (envelopes, value kinds) is what is checked.

#include "sleep_wake_manager/native/vigil.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "channels/codec/method_codec.h"
#include "channels/host_registrar.h"
#include "channels/messenger.h"
#include "channels/plugin_sdk/plugin_registrar.h"
#include "core/virtual_scheduler.h"
#include "sleep_wake_manager/native/backends/fake/fake_power_notifications.h"
#include "sleep_wake_manager/native/power_event_forwarder.h"

namespace sleep_wake_manager {
namespace {

using channels::Bytes;
using channels::MethodReply;
using channels::Value;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

MethodReply success(Value result = Value()) { return MethodReply{MethodReply::Kind::success, std::move(result), {}}; }
MethodReply failure(std::string code, std::string message) {
  return MethodReply{MethodReply::Kind::error, Value(), channels::MethodError{std::move(code), std::move(message), {}}};
}
MethodReply notImplemented() { return MethodReply{}; }
const Value kSleep(std::int32_t{1});
const Value kWake(std::int32_t{2});

class VigilChannelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Vigil::RegisterWithRegistrar(plugin_sdk::PluginRegistrar::forHandle(host->ref()), power);
    messenger.app().setMessageHandler(kNotificationEventChannel, [this](Bytes message, channels::Reply) {
      if (message.empty()) {
        ++endsOfStream;
        return;
      }
      auto event = channels::decodeReply(message);
      ASSERT_TRUE(event.ok());
      ASSERT_EQ(event.value().kind, MethodReply::Kind::success);
      events.push_back(event.value().result);
    });
  }

  // Sends one call on the channel and runs the loop until it is answered.
  MethodReply call(const Bytes& message) {
    std::optional<MethodReply> reply;
    messenger.app().send(kNotificationEventChannel, message, [&](Bytes answer) {
      auto decoded = channels::decodeReply(answer);
      reply = decoded.ok() ? decoded.value() : failure("undecodable", "");
    });
    scheduler.runUntilIdle();
    return reply.value_or(failure("unanswered", ""));
  }
  MethodReply call(const std::string& method, const Value& arguments = Value()) {
    return call(channels::encodeMethodCall(method, arguments));
  }

  // The system reports a power event; the loop then runs until idle.
  void report(std::uint32_t type) {
    power->emit(type);
    scheduler.runUntilIdle();
  }

  core::VirtualScheduler scheduler;
  core::ScopedScheduler installed{scheduler};
  channels::Messenger messenger;
  std::shared_ptr<FakePowerNotifications> power = std::make_shared<FakePowerNotifications>();
  std::unique_ptr<channels::HostRegistrar> host = std::make_unique<channels::HostRegistrar>(messenger.plugins(), "vigil");
  std::vector<Value> events;
  int endsOfStream = 0;
};

TEST_F(VigilChannelTest, ListeningReportsSleepThenWake) {
  EXPECT_EQ(call("listen"), success());
  EXPECT_EQ(power->activeRegistrations(), 1u);

  report(4);
  report(18);

  EXPECT_THAT(events, ElementsAre(kSleep, kWake));
  // Each was reported to the backend once it had been sent.
  EXPECT_THAT(power->deliveredEvents(), ElementsAre(4u, 18u));
  EXPECT_EQ(endsOfStream, 0);
}

struct PowerEventCase {
  const char* name;
  std::uint32_t type;
  std::optional<std::int32_t> sent;
};

class VigilPowerEventTest : public VigilChannelTest, public ::testing::WithParamInterface<PowerEventCase> {};

TEST_P(VigilPowerEventTest, OnlySuspendAndAutomaticResumeAreSent) {
  ASSERT_EQ(call("listen"), success());
  report(GetParam().type);
  if (GetParam().sent) {
    EXPECT_THAT(events, ElementsAre(Value(*GetParam().sent)));
  } else {
    EXPECT_THAT(events, IsEmpty());
    EXPECT_THAT(power->deliveredEvents(), IsEmpty());
  }
}

INSTANTIATE_TEST_SUITE_P(
    Types, VigilPowerEventTest,
    ::testing::Values(PowerEventCase{"Suspend", 4, 1}, PowerEventCase{"ResumeAutomatic", 18, 2},
                      PowerEventCase{"ResumeFromUserInput", 7, std::nullopt},
                      PowerEventCase{"Zero", 0, std::nullopt}, PowerEventCase{"PowerStatusChange", 10, std::nullopt},
                      PowerEventCase{"Sleep code itself", 1, std::nullopt},
                      PowerEventCase{"Largest", 0xFFFFFFFFu, std::nullopt}),
    [](const ::testing::TestParamInfo<PowerEventCase>& row) {
      std::string name = row.param.name;
      std::erase(name, ' ');
      return name;
    });

TEST_F(VigilChannelTest, CancelUnregistersAndSilences) {
  ASSERT_EQ(call("listen"), success());
  EXPECT_EQ(call("cancel"), success());

  EXPECT_EQ(power->activeRegistrations(), 0u);
  EXPECT_FALSE(PowerEventForwarder::instance().bound());
  report(4);
  report(18);
  EXPECT_THAT(events, IsEmpty());
}

TEST_F(VigilChannelTest, ListenCancelListenKeepsOneRegistration) {
  ASSERT_EQ(call("listen"), success());
  ASSERT_EQ(call("cancel"), success());
  ASSERT_EQ(call("listen"), success());

  EXPECT_EQ(power->activeRegistrations(), 1u);
  report(4);
  EXPECT_THAT(events, ElementsAre(kSleep));
}

TEST_F(VigilChannelTest, ListenWhileListeningReplacesTheRegistration) {
  ASSERT_EQ(call("listen"), success());
  ASSERT_EQ(call("listen"), success());

  EXPECT_EQ(power->registrationCount(), 2u);
  EXPECT_EQ(power->activeRegistrations(), 1u);
  report(18);
  EXPECT_THAT(events, ElementsAre(kWake));
}

TEST_F(VigilChannelTest, AnEventStillUnderWayWhenCancelArrivesIsDropped) {
  ASSERT_EQ(call("listen"), success());
  // The cancel is on its way to the plug-in when the system reports the suspend:
  // the event reaches the platform thread only after the cancel has been handled.
  MethodReply cancelReply;
  messenger.app().send(kNotificationEventChannel, channels::encodeMethodCall("cancel", Value()),
                       [&](Bytes answer) { cancelReply = channels::decodeReply(answer).value(); });
  power->emit(4);
  scheduler.runUntilIdle();

  EXPECT_EQ(cancelReply, success());
  EXPECT_THAT(events, IsEmpty());
  EXPECT_THAT(power->deliveredEvents(), IsEmpty());
}

TEST_F(VigilChannelTest, RefusedRegistrationStillListensAndLeavesNothingBehind) {
  power->refuseRegistrations(true);
  EXPECT_EQ(call("listen"), success());
  report(4);
  EXPECT_THAT(events, IsEmpty());

  EXPECT_EQ(call("cancel"), success());
  // Nothing was registered, so nothing is unregistered; and the forwarder no longer
  // points at the ended listening.
  EXPECT_EQ(power->unregistrationCount(), 0u);
  EXPECT_FALSE(PowerEventForwarder::instance().bound());
}

struct UntrustedCallCase {
  const char* name;
  Bytes message;
  MethodReply reply;
};

class VigilUntrustedCallTest : public VigilChannelTest, public ::testing::WithParamInterface<UntrustedCallCase> {};

TEST_P(VigilUntrustedCallTest, IsAnsweredAndDoesNotRegister) {
  EXPECT_EQ(call(GetParam().message), GetParam().reply);
  EXPECT_EQ(power->registrationCount(), 0u);
  EXPECT_EQ(power->unregistrationCount(), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Calls, VigilUntrustedCallTest,
    ::testing::Values(
        UntrustedCallCase{"CancelWithoutListen", channels::encodeMethodCall("cancel", Value()),
                          failure("error", "No active stream to cancel")},
        UntrustedCallCase{"UnknownMethod", channels::encodeMethodCall("suspendNow", Value()), notImplemented()},
        // The method name is an integer.
        UntrustedCallCase{"MethodNameNotText", Bytes{3, 1, 0, 0, 0, 0}, notImplemented()},
        UntrustedCallCase{"Garbage", Bytes{0xFF, 0x00, 0x13}, notImplemented()},
        UntrustedCallCase{"Empty", Bytes{}, notImplemented()},
        // A call name followed by a truncated argument.
        UntrustedCallCase{"TruncatedArguments", Bytes{7, 6, 'l', 'i', 's', 't', 'e', 'n', 7, 200}, notImplemented()}),
    [](const ::testing::TestParamInfo<UntrustedCallCase>& row) { return std::string(row.param.name); });

TEST_F(VigilChannelTest, ListenArgumentsOfAnyKindAreIgnored) {
  EXPECT_EQ(call("listen", Value(channels::ValueMap{{"flags", Bytes{1, 2}}})), success());
  report(4);
  EXPECT_THAT(events, ElementsAre(kSleep));
}

TEST_F(VigilChannelTest, TearingDownTheRegistrarEndsTheRegistration) {
  ASSERT_EQ(call("listen"), success());
  host.reset();

  EXPECT_EQ(power->activeRegistrations(), 0u);
  EXPECT_FALSE(PowerEventForwarder::instance().bound());
  report(4);
  EXPECT_THAT(events, IsEmpty());
}

// The system's thread reports events while the platform thread listens and
// cancels: under ThreadSanitizer this checks the one lock; everywhere it checks that
// nothing is sent once the last cancel has returned.
TEST_F(VigilChannelTest, PowerEventsRacingWithListenAndCancel) {
  // Round by round, the system reports a burst while the loop listens and cancels.
  // The bursts are bounded so that the loop gets idle.
  constexpr int kRounds = 200;
  std::atomic<int> round{0};
  std::thread system([&] {
    for (int r = 1; r <= kRounds; ++r) {
      while (round.load() < r) std::this_thread::yield();
      for (int k = 0; k < 3; ++k) {
        power->emit(4);
        power->emit(18);
      }
    }
  });
  for (int r = 1; r <= kRounds; ++r) {
    round = r;
    EXPECT_EQ(call("listen"), success());
    EXPECT_EQ(call("cancel"), success());
  }
  const std::size_t sentBeforeTheLastCancelReturned = events.size();
  system.join();
  scheduler.runUntilIdle();
  report(4);

  EXPECT_EQ(events.size(), sentBeforeTheLastCancelReturned);
  EXPECT_EQ(power->activeRegistrations(), 0u);
  for (const auto& event : events) EXPECT_TRUE(event == kSleep || event == kWake);
  EXPECT_EQ(power->deliveredEvents().size(), events.size());
}

}  // namespace
}  // namespace sleep_wake_manager
