// The logind backend against a dbus-daemon of the test's own, with PrepareForSleep
// emitted by dbus-send and the sleep delay lock observed on a fake logind.

#include "sleep_wake_manager/native/backends/logind/logind_power_notifications.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <mutex>
#include <string>
#include <vector>

#include "support/dbus/private_system_bus.h"

namespace sleep_wake_manager {
namespace {

using ::testing::ElementsAre;
using ::testing::Each;
using ::testing::Eq;
using ::testing::HasSubstr;
using dbus_test::eventually;
using dbus_test::FakeLogind;
using dbus_test::PrivateSystemBus;
using namespace std::chrono_literals;

// The backends call a plain function: each test registers one of two recorders.
template <int N>
struct Recorder {
  static std::mutex& mutex() {
    static std::mutex m;
    return m;
  }
  static std::vector<std::uint32_t>& events() {
    static std::vector<std::uint32_t> e;
    return e;
  }
  static void record(std::uint32_t type) {
    std::lock_guard lock(mutex());
    events().push_back(type);
  }
  static std::vector<std::uint32_t> received() {
    std::lock_guard lock(mutex());
    return events();
  }
  static void reset() {
    std::lock_guard lock(mutex());
    events().clear();
  }
};
using First = Recorder<1>;
using Second = Recorder<2>;

class LogindPowerNotificationsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    First::reset();
    Second::reset();
    ASSERT_EQ(bus.failure(), "");
  }

  LogindOptions options(std::chrono::milliseconds lockReleaseDelay = 1000ms) {
    LogindOptions o;
    o.lockReleaseDelay = lockReleaseDelay;
    o.log = [this](std::string_view line) {
      std::lock_guard lock(logMutex);
      logLines.emplace_back(line);
    };
    return o;
  }

  std::vector<std::string> log() {
    std::lock_guard lock(logMutex);
    return logLines;
  }

  PrivateSystemBus bus;
  std::mutex logMutex;
  std::vector<std::string> logLines;
};

TEST_F(LogindPowerNotificationsTest, PrepareForSleepBecomesSuspendThenResume) {
  FakeLogind logind(bus.address(), FakeLogind::Locks::granted);
  ASSERT_EQ(logind.failure(), "");
  LogindPowerNotifications backend(options());
  ASSERT_TRUE(backend.registerSuspendResume(&First::record).has_value());
  // The lock is asked for after the subscription: once logind has seen it, the
  // signal reaches the backend.
  ASSERT_TRUE(eventually([&] { return logind.requests().size() == 1; }));

  ASSERT_TRUE(bus.emitPrepareForSleep(true));
  ASSERT_TRUE(eventually([] { return First::received().size() == 1; }));
  ASSERT_TRUE(bus.emitPrepareForSleep(false));
  ASSERT_TRUE(eventually([] { return First::received().size() == 2; }));

  EXPECT_THAT(First::received(), ElementsAre(4u, 18u));
}

TEST_F(LogindPowerNotificationsTest, HoldsSleepDelayLockUntilShortlyAfterTheSuspendReachedTheEditor) {
  FakeLogind logind(bus.address(), FakeLogind::Locks::granted);
  ASSERT_EQ(logind.failure(), "");
  constexpr auto releaseDelay = 300ms;
  LogindPowerNotifications backend(options(releaseDelay));
  ASSERT_TRUE(backend.registerSuspendResume(&First::record).has_value());

  ASSERT_TRUE(eventually([&] { return logind.requests().size() == 1 && logind.lockHeld(0); }));
  const auto request = logind.requests().at(0);
  EXPECT_EQ(request.what, "sleep");
  EXPECT_EQ(request.mode, "delay");
  EXPECT_EQ(request.who, "Mirel Editor");
  EXPECT_THAT(request.why, HasSubstr("Mirel"));

  ASSERT_TRUE(bus.emitPrepareForSleep(true));
  ASSERT_TRUE(eventually([] { return First::received().size() == 1; }));
  // Nothing has reached the editor yet: the lock holds the suspend back.
  EXPECT_TRUE(logind.lockHeld(0));

  const auto delivered = std::chrono::steady_clock::now();
  backend.eventDelivered(4);
  ASSERT_TRUE(eventually([&] { return !logind.lockHeld(0); }));
  EXPECT_GE(std::chrono::steady_clock::now() - delivered, releaseDelay);

  // After the wake the lock is taken again, for the next suspend.
  ASSERT_TRUE(bus.emitPrepareForSleep(false));
  ASSERT_TRUE(eventually([&] { return logind.requests().size() == 2 && logind.lockHeld(1); }));
  EXPECT_THAT(First::received(), ElementsAre(4u, 18u));
}

TEST_F(LogindPowerNotificationsTest, WakeReleasesALockThatNoDeliveryReleased) {
  FakeLogind logind(bus.address(), FakeLogind::Locks::granted);
  ASSERT_EQ(logind.failure(), "");
  // No delay: a wrong release would happen as soon as the delivery is reported.
  LogindPowerNotifications backend(options(0ms));
  ASSERT_TRUE(backend.registerSuspendResume(&First::record).has_value());
  ASSERT_TRUE(eventually([&] { return logind.lockHeld(0); }));

  ASSERT_TRUE(bus.emitPrepareForSleep(true));
  ASSERT_TRUE(bus.emitPrepareForSleep(false));
  ASSERT_TRUE(eventually([&] { return logind.requests().size() == 2 && logind.lockHeld(1); }));
  EXPECT_FALSE(logind.lockHeld(0));

  // The suspend before the wake is reported delivered late; then the next suspend
  // comes. The lock taken after the wake belongs to that suspend and stays held.
  backend.eventDelivered(4);
  ASSERT_TRUE(bus.emitPrepareForSleep(true));
  ASSERT_TRUE(eventually([] { return First::received().size() == 3; }));
  EXPECT_TRUE(logind.lockHeld(1));
  EXPECT_THAT(First::received(), ElementsAre(4u, 18u, 4u));
}

TEST_F(LogindPowerNotificationsTest, UnregisterReleasesTheLockAndStopsEvents) {
  FakeLogind logind(bus.address(), FakeLogind::Locks::granted);
  ASSERT_EQ(logind.failure(), "");
  LogindPowerNotifications backend(options());
  const auto first = backend.registerSuspendResume(&First::record);
  ASSERT_TRUE(first.has_value());
  ASSERT_TRUE(eventually([&] { return logind.lockHeld(0); }));

  backend.unregisterSuspendResume(*first);
  EXPECT_TRUE(eventually([&] { return !logind.lockHeld(0); }));

  // A second registration shows when the signal has been through.
  ASSERT_TRUE(backend.registerSuspendResume(&Second::record).has_value());
  ASSERT_TRUE(eventually([&] { return logind.requests().size() == 2; }));
  ASSERT_TRUE(bus.emitPrepareForSleep(true));
  ASSERT_TRUE(eventually([] { return Second::received().size() == 1; }));
  EXPECT_THAT(First::received(), ElementsAre());
}

TEST_F(LogindPowerNotificationsTest, GoesOnWithoutTheLockWhenLogindRefusesIt) {
  FakeLogind logind(bus.address(), FakeLogind::Locks::refused);
  ASSERT_EQ(logind.failure(), "");
  LogindPowerNotifications backend(options());
  ASSERT_TRUE(backend.registerSuspendResume(&First::record).has_value());
  ASSERT_TRUE(eventually([&] { return logind.requests().size() == 1; }));

  ASSERT_TRUE(bus.emitPrepareForSleep(true));
  ASSERT_TRUE(eventually([] { return First::received().size() == 1; }));
  EXPECT_THAT(First::received(), ElementsAre(4u));
  EXPECT_TRUE(eventually([&] {
    for (const auto& line : log())
      if (line.find("no sleep delay lock") != std::string::npos) return true;
    return false;
  }));
}

TEST_F(LogindPowerNotificationsTest, ReportsSignalsWhenNoLogindRuns) {
  LogindPowerNotifications backend(options());
  ASSERT_TRUE(backend.registerSuspendResume(&First::record).has_value());
  // Nothing tells when the subscription is in place: emit until one arrives.
  ASSERT_TRUE(eventually(
      [&] {
        EXPECT_TRUE(bus.emitPrepareForSleep(true));
        return eventually([] { return !First::received().empty(); }, 100ms);
      },
      10s));
  EXPECT_THAT(First::received(), Each(Eq(4u)));
}

TEST(LogindWithoutSystemBus, RefusesTheRegistrationAndSaysWhy) {
  // A socket nobody listens on.
  const char* previous = std::getenv("DBUS_SYSTEM_BUS_ADDRESS");
  const std::optional<std::string> saved = previous != nullptr ? std::optional<std::string>(previous) : std::nullopt;
  setenv("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/nonexistent/vigil/system_bus_socket", 1);
  std::vector<std::string> lines;
  LogindOptions o;
  o.log = [&](std::string_view line) { lines.emplace_back(line); };
  LogindPowerNotifications backend(o);

  const auto registration = backend.registerSuspendResume(&First::record);
  if (saved) {
    setenv("DBUS_SYSTEM_BUS_ADDRESS", saved->c_str(), 1);
  } else {
    unsetenv("DBUS_SYSTEM_BUS_ADDRESS");
  }

  EXPECT_FALSE(registration.has_value());
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_THAT(lines[0], HasSubstr("no system bus"));
}

}  // namespace
}  // namespace sleep_wake_manager
