/*
 * Pushes raw values through a fake event channel and checks which notifications come out of the
 * sleep/wake stream. The fixture tests share one order of calls: listen with a probe, run the
 * virtual scheduler so the listen reaches the plugin, emit, then run it again so the events reach
 * the probe. The last test checks the notification type alone and needs no scheduler.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "channels/fake_plugin.h"
#include "channels/messenger.h"
#include "support/loop/stream_recorder.h"
#include "core/virtual_scheduler.h"
#include "sleep_wake_manager/method_channel_sleep_wake_manager.h"
#include "sleep_wake_manager/sleep_wake_manager.h"

namespace sleep_wake_manager {
namespace {

using channels::Value;
using channels::testing::FakePlugin;
using test_support::StreamProbe;
using ::testing::ElementsAre;

class SleepWakeManagerTest : public ::testing::Test {
 protected:
  core::VirtualScheduler scheduler;
  // Members are built from top to bottom and destroyed in reverse, so the scheduler is installed
  // before the messenger, plugin and manager exist and outlasts them.
  core::ScopedScheduler installed{scheduler};
  channels::Messenger messenger;
  FakePlugin plugin{messenger.plugins()};
  MethodChannelSleepWakeManager manager{messenger.app()};

  void SetUp() override { plugin.handle(kNotificationEventChannel); }
};

TEST_F(SleepWakeManagerTest, EventsMapToTheirNotificationOtherwiseUnknown) {
  StreamProbe<SleepWakeNotification> probe;
  auto sub = probe.listen(manager.getNotificationEventStream());
  scheduler.runUntilIdle();
  // The integer's width does not matter: 1 gives onSleep as 32 or 64 bits. The text "onSleep"
  // still gives unknown, because the code is matched and not the name.
  for (const Value& event : {Value(std::int32_t{1}), Value(std::int32_t{2}), Value(std::int64_t{1}),
                             Value(std::int32_t{0}), Value(std::int32_t{5}), Value("onSleep"), Value()}) {
    plugin.emit(kNotificationEventChannel, event);
  }
  scheduler.runUntilIdle();
  EXPECT_THAT(probe.values,
              ElementsAre(SleepWakeNotification::onSleep, SleepWakeNotification::onWake, SleepWakeNotification::onSleep,
                          SleepWakeNotification::unknown, SleepWakeNotification::unknown,
                          SleepWakeNotification::unknown, SleepWakeNotification::unknown));
}

TEST_F(SleepWakeManagerTest, TheStreamIsBuiltOnceAndListenedToOnce) {
  EXPECT_EQ(&manager.getNotificationEventStream(), &manager.getNotificationEventStream());
  StreamProbe<SleepWakeNotification> first, second;
  auto a = first.listen(manager.getNotificationEventStream());
  auto b = second.listen(manager.getNotificationEventStream());
  scheduler.runUntilIdle();
  plugin.emit(kNotificationEventChannel, std::int32_t{2});
  scheduler.runUntilIdle();
  // Two listeners share one platform subscription: the plugin sees a single "listen", yet both
  // probes get the event.
  EXPECT_EQ(plugin.methods(kNotificationEventChannel), std::vector<std::string>{"listen"});
  EXPECT_THAT(first.values, ElementsAre(SleepWakeNotification::onWake));
  EXPECT_THAT(second.values, ElementsAre(SleepWakeNotification::onWake));
}

TEST_F(SleepWakeManagerTest, TheFacadeUsesItsPlatform) {
  MethodChannelSleepWakeManager platform(messenger.app());
  StreamProbe<SleepWakeNotification> probe;
  // The facade is a temporary, gone at the end of this statement, so the later event shows that
  // the subscription does not depend on it. The platform lives on to the end of the test.
  auto sub = probe.listen(SleepWakeManager(platform).getNotificationEventStream());
  scheduler.runUntilIdle();
  plugin.emit(kNotificationEventChannel, std::int32_t{1});
  scheduler.runUntilIdle();
  sub.cancel();
  EXPECT_THAT(probe.values, ElementsAre(SleepWakeNotification::onSleep));
}

TEST(SleepWakeNotification, NamesAndTextForms) {
  EXPECT_THAT(SleepWakeNotification::values(),
              ElementsAre(SleepWakeNotification::unknown, SleepWakeNotification::onSleep, SleepWakeNotification::onWake));
  EXPECT_EQ(SleepWakeNotification::onSleep.name(), "onSleep");
  EXPECT_EQ(SleepWakeNotification::onWake.toString(), "SleepWakeNotification.onWake");
  EXPECT_EQ(SleepWakeNotification::from(2), SleepWakeNotification::onWake);
  // A code without a notification gives nullopt here; turning it into unknown is left to the
  // stream.
  EXPECT_EQ(SleepWakeNotification::from(3), std::nullopt);
}

}  // namespace
}  // namespace sleep_wake_manager
