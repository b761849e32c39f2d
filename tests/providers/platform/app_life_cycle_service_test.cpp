/*
 * Checks that a sleep or wake notification from the plug-in becomes one log line and, if it is a
 * known one, one lifecycle state. A fake plug-in emits events on the messenger's plug-in side; the
 * real method channel client receives them on the application side and hands them to the service,
 * which logs and publishes. A virtual scheduler carries the delivery, so the tests run it until
 * idle after listening and again after each event before they look at the results. States can also
 * enter through a direct call to the service.
 */
#include "providers/platform/app_life_cycle_service.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "channels/fake_plugin.h"
#include "channels/messenger.h"
#include "support/loop/stream_recorder.h"
#include "core/log.h"
#include "core/virtual_scheduler.h"
#include "sleep_wake_manager/method_channel_sleep_wake_manager.h"
#include "sleep_wake_manager/sleep_wake_manager_platform.h"

namespace providers {
namespace {

using channels::Value;
using channels::testing::FakePlugin;
using test_support::StreamProbe;
using sleep_wake_manager::kNotificationEventChannel;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

// The service over the real client, with the plug-in played on the messenger.
class AppLifeCycleServiceTest : public ::testing::Test {
 protected:
  // Sets up the notification channel before a test builds its service, because the service begins
  // to listen on construction.
  AppLifeCycleServiceTest() { plugin.handle(kNotificationEventChannel); }
  // The manager works through the fixture's platform, which therefore has to outlive the service
  // built from it.
  sleep_wake_manager::SleepWakeManager manager() { return sleep_wake_manager::SleepWakeManager(platform); }

  core::VirtualScheduler scheduler;
  // Makes the scheduler above the current one for the fixture's lifetime. Being declared after it,
  // this is destroyed first and never refers to a scheduler that is gone.
  core::ScopedScheduler installed{scheduler};
  core::LogCapture log;
  channels::Messenger messenger;
  FakePlugin plugin{messenger.plugins()};
  sleep_wake_manager::MethodChannelSleepWakeManager platform{messenger.app()};
};

struct NotificationCase {
  const char* name;
  Value event;
  std::string logLine;
  // Empty when the event is logged but must not publish a state.
  std::vector<AppLifecycleState> states;
};

class AppLifeCycleNotificationTest : public AppLifeCycleServiceTest,
                                     public ::testing::WithParamInterface<NotificationCase> {};

TEST_P(AppLifeCycleNotificationTest, LogsTheNotificationAndPublishesItsState) {
  AppLifeCycleService service(manager());
  StreamProbe<AppLifecycleState> states;
  auto subscription = states.listen(service.onChangeState());
  // Lets the listen call reach the plug-in first; an event emitted earlier would have no listener.
  scheduler.runUntilIdle();

  plugin.emit(kNotificationEventChannel, GetParam().event);
  scheduler.runUntilIdle();

  EXPECT_THAT(log.lines(), ElementsAre(GetParam().logLine));
  EXPECT_THAT(states.values, ElementsAreArray(GetParam().states));
}

// Only the integers 1 and 2 are known. Other numbers, and a value of another type such as the text
// "onSleep", are logged as unknown and publish nothing.
INSTANTIATE_TEST_SUITE_P(
    Events, AppLifeCycleNotificationTest,
    ::testing::Values(
        NotificationCase{"Sleep", Value(std::int32_t{1}), "App in onSleep.", {AppLifecycleState::paused}},
        NotificationCase{"Wake", Value(std::int32_t{2}), "App in onWake.", {AppLifecycleState::resumed}},
        NotificationCase{"Zero", Value(std::int32_t{0}), "App in unknown.", {}},
        NotificationCase{"Five", Value(std::int32_t{5}), "App in unknown.", {}},
        NotificationCase{"Text", Value("onSleep"), "App in unknown.", {}}),
    [](const ::testing::TestParamInfo<NotificationCase>& row) { return std::string(row.param.name); });

TEST_F(AppLifeCycleServiceTest, ListensToThePlugInFromConstructionAndNeverCancels) {
  AppLifeCycleService service(manager());
  scheduler.runUntilIdle();
  // The service's own subscription is already there, although nobody has asked for its states.
  EXPECT_EQ(plugin.methods(kNotificationEventChannel), std::vector<std::string>{"listen"});

  // Nobody listens to the states: a sleep is still logged, and lost.
  plugin.emit(kNotificationEventChannel, std::int32_t{1});
  scheduler.runUntilIdle();
  // Joins after the sleep. The stream does not replay, so this probe sees the wake and not the
  // earlier paused.
  StreamProbe<AppLifecycleState> late;
  auto subscription = late.listen(service.onChangeState());
  plugin.emit(kNotificationEventChannel, std::int32_t{2});
  scheduler.runUntilIdle();

  EXPECT_THAT(log.lines(), ElementsAre("App in onSleep.", "App in onWake."));
  EXPECT_THAT(late.values, ElementsAre(AppLifecycleState::resumed));
  // Still a single listen: a subscriber to the states causes no second one on the channel, and no
  // cancel has been sent while the service lives.
  EXPECT_EQ(plugin.methods(kNotificationEventChannel), std::vector<std::string>{"listen"});
}

// This entry bypasses the plug-in and takes the state itself, so the log line carries the state's
// name instead of onSleep or onWake.
TEST_F(AppLifeCycleServiceTest, TheToolkitCallbackEntryLogsAndPublishesTheState) {
  AppLifeCycleService service(manager());
  StreamProbe<AppLifecycleState> states;
  auto subscription = states.listen(service.onChangeState());
  scheduler.runUntilIdle();

  service.didChangeAppLifecycleState(AppLifecycleState::inactive);
  scheduler.runUntilIdle();

  EXPECT_THAT(log.lines(), ElementsAre("App in inactive."));
  EXPECT_THAT(states.values, ElementsAre(AppLifecycleState::inactive));
}

TEST(AppLifecycleState, NamesAndTextForm) {
  const std::vector<std::pair<AppLifecycleState, std::string>> names = {
      {AppLifecycleState::detached, "detached"}, {AppLifecycleState::resumed, "resumed"},
      {AppLifecycleState::inactive, "inactive"}, {AppLifecycleState::hidden, "hidden"},
      {AppLifecycleState::paused, "paused"}};
  // name gives the bare word, which the log line uses too; toString puts the type's name and a dot
  // in front.
  for (const auto& [state, text] : names) EXPECT_EQ(name(state), text);
  EXPECT_EQ(toString(AppLifecycleState::resumed), "AppLifecycleState.resumed");
}

}  // namespace
}  // namespace providers
