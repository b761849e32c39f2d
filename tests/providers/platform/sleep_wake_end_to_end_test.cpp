// Sleep and wake from the system to the lifecycle states: the vigil plug-in with
// fake power notifications, the host's registrar, the messenger, the application's
// client and the lifecycle service, all in one process.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>

#include "channels/host_registrar.h"
#include "channels/messenger.h"
#include "channels/plugin_sdk/plugin_registrar.h"
#include "support/loop/stream_recorder.h"
#include "core/log.h"
#include "core/virtual_scheduler.h"
#include "providers/platform/app_life_cycle_service.h"
#include "sleep_wake_manager/method_channel_sleep_wake_manager.h"
#include "sleep_wake_manager/native/backends/fake/fake_power_notifications.h"
#include "sleep_wake_manager/native/vigil.h"
#include "sleep_wake_manager/sleep_wake_manager_platform.h"

namespace providers {
namespace {

using test_support::StreamProbe;
using ::testing::ElementsAre;

// The plug-in and the client share nothing but the messenger, so each notification has to cross
// the channel as it would in the application.
TEST(SleepWakeEndToEnd, SuspendPausesAndResumeResumes) {
  core::VirtualScheduler scheduler;
  core::ScopedScheduler installed(scheduler);
  core::LogCapture log;
  channels::Messenger messenger;
  auto power = std::make_shared<sleep_wake_manager::FakePowerNotifications>();
  channels::HostRegistrar host(messenger.plugins(), "vigil");
  // Puts the fake in place of the system's power notifications; the test keeps a shared pointer to
  // it so that it can emit.
  sleep_wake_manager::Vigil::RegisterWithRegistrar(plugin_sdk::PluginRegistrar::forHandle(host.ref()), power);
  sleep_wake_manager::MethodChannelSleepWakeManager platform(messenger.app());

  {
    // The inner scope ends the service and its subscription while the messenger, plug-in and
    // client still exist.
    AppLifeCycleService service{sleep_wake_manager::SleepWakeManager(platform)};
    StreamProbe<AppLifecycleState> states;
    auto subscription = states.listen(service.onChangeState());
    scheduler.runUntilIdle();
    // Proves that the service's listening has reached the power source. Without a registration the
    // emits below would go nowhere.
    ASSERT_EQ(power->activeRegistrations(), 1u);

    for (std::uint32_t type : {4u, 7u, 18u}) {
      power->emit(type);
      // Delivers each notification before the next, which keeps the order of the results definite.
      scheduler.runUntilIdle();
    }

    // Three notifications yield two states, so resuming is reported once and not twice; the log
    // below has two lines as well.
    EXPECT_THAT(states.values, ElementsAre(AppLifecycleState::paused, AppLifecycleState::resumed));
    EXPECT_THAT(log.lines(), ElementsAre("App in onSleep.", "App in onWake."));
  }
}

}  // namespace
}  // namespace providers
