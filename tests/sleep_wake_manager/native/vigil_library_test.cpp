// The built libvigil.so, loaded by the editor's plug-in loader, with the logind
// backend on a dbus-daemon of the test's own: a suspend announced by logind reaches
// the application as the event 1, and the sleep delay lock is let go after it.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <vector>

#include "channels/codec/method_codec.h"
#include "channels/messenger.h"
#include "channels/plugin_loader.h"
#include "core/log.h"
#include "core/virtual_scheduler.h"
#include "support/dbus/private_system_bus.h"

namespace sleep_wake_manager {
namespace {

using channels::Bytes;
using channels::MethodReply;
using channels::Value;
using ::testing::ElementsAre;
using dbus_test::eventually;
using dbus_test::FakeLogind;
using dbus_test::PrivateSystemBus;

constexpr const char* kChannel = "sleep_wake_manager/notification_event";

class VigilLibraryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(bus.failure(), "");
    messenger.app().setMessageHandler(kChannel, [this](Bytes message, channels::Reply) {
      auto event = channels::decodeReply(message);
      if (event.ok() && event.value().kind == MethodReply::Kind::success) events.push_back(event.value().result);
    });
    ASSERT_TRUE(loader->load({"vigil", "VigilCApiRegisterWithRegistrar"}));
  }
  void TearDown() override { loader.reset(); }

  MethodReply call(const std::string& method) {
    std::optional<MethodReply> reply;
    messenger.app().send(kChannel, channels::encodeMethodCall(method, Value()),
                         [&](Bytes answer) { reply = channels::decodeReply(answer).value(); });
    scheduler.runUntilIdle();
    return reply.value_or(MethodReply{});
  }
  // Runs the loop while waiting for the plug-in's thread.
  bool pumpUntil(const std::function<bool()>& condition) {
    return eventually([&] {
      scheduler.runUntilIdle();
      return condition();
    });
  }

  PrivateSystemBus bus;
  core::VirtualScheduler scheduler;
  core::ScopedScheduler installed{scheduler};
  core::LogCapture log;
  channels::Messenger messenger;
  std::unique_ptr<channels::PluginLoader> loader =
      std::make_unique<channels::PluginLoader>(messenger.plugins(), std::filesystem::path(MIREL_PLUGIN_DIR));
  std::vector<Value> events;
};

TEST_F(VigilLibraryTest, SuspendReachesTheApplicationAndReleasesTheLockAfterwards) {
  FakeLogind logind(bus.address(), FakeLogind::Locks::granted);
  ASSERT_EQ(logind.failure(), "");
  ASSERT_EQ(call("listen").kind, MethodReply::Kind::success);
  ASSERT_TRUE(eventually([&] { return logind.lockHeld(0); }));

  ASSERT_TRUE(bus.emitPrepareForSleep(true));
  ASSERT_TRUE(pumpUntil([&] { return events.size() == 1; }));
  // Released a second after the event reached the application.
  EXPECT_TRUE(logind.lockHeld(0));
  EXPECT_TRUE(eventually([&] { return !logind.lockHeld(0); }));

  ASSERT_TRUE(bus.emitPrepareForSleep(false));
  ASSERT_TRUE(pumpUntil([&] { return events.size() == 2; }));
  EXPECT_THAT(events, ElementsAre(Value(std::int32_t{1}), Value(std::int32_t{2})));
  EXPECT_TRUE(eventually([&] { return logind.lockHeld(1); }));

  // Cancel lets go of the lock and of the bus.
  ASSERT_EQ(call("cancel").kind, MethodReply::Kind::success);
  EXPECT_TRUE(eventually([&] { return !logind.lockHeld(1); }));
}

TEST_F(VigilLibraryTest, WithoutSystemBusTheListenSucceedsAndTheLogSaysWhy) {
  setenv("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/nonexistent/vigil/system_bus_socket", 1);
  EXPECT_EQ(call("listen").kind, MethodReply::Kind::success);
  EXPECT_EQ(call("cancel").kind, MethodReply::Kind::success);
  bool said = false;
  for (const auto& line : log.lines()) said = said || line.find("no system bus") != std::string::npos;
  EXPECT_TRUE(said);
}

}  // namespace
}  // namespace sleep_wake_manager
