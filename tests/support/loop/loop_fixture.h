#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "core/log.h"
#include "core/virtual_scheduler.h"
#include "support/loop/stream_recorder.h"

namespace test_support {

// The event loop of a service test: virtual time installed as the program's scheduler
// for the test's lifetime, the developer log captured, a recorder on the same clock.
// Every service handles its own stream errors, so a test that ends with an
// "Unhandled stream error" line in the log fails.
class LoopFixture : public ::testing::Test {
 protected:
  void TearDown() override {
    for (const auto& line : log.lines())
      EXPECT_EQ(line.rfind("Unhandled stream error", 0), std::string::npos) << line;
  }

  // Moves virtual time on by `ms`, running everything that comes due.
  void advance(long ms) { loop.advance(std::chrono::milliseconds(ms)); }
  long now() const { return static_cast<long>(loop.now().count()); }

  core::VirtualScheduler loop;
  core::ScopedScheduler installed{loop};
  core::LogCapture log;
  Recorder rec{loop};
};

}  // namespace test_support
