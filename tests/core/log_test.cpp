/*
 * Checks that a LogCapture gathers logged lines whole and in order, and that the handler made by
 * logFailure writes one line per error, joining the given work with the error's message.
 */
#include "core/log.h"
#include "core/log_failure.h"

#include <gtest/gtest.h>

namespace core {
namespace {

TEST(Log, CaptureCollectsExactLinesAndNestedCaptureTakesThemWhileItLives) {
  LogCapture outer;
  log("first");
  {
    LogCapture inner;
    log("second");
    EXPECT_EQ(inner.lines(), (std::vector<std::string>{"second"}));
  }
  log("third");
  EXPECT_EQ(outer.lines(), (std::vector<std::string>{"first", "third"}));
  EXPECT_TRUE(outer.contains("third"));
  // contains matches whole lines, so the mere beginning of "third" does not count.
  EXPECT_FALSE(outer.contains("thir"));
}

TEST(Log, AFailureNamesTheWorkAndTheErrorsMessage) {
  LogCapture capture;
  const auto onError = logFailure("Receiving pad states");
  onError(Error::text("time-out"));
  onError(Error::text("closed"));
  EXPECT_EQ(capture.lines(),
            (std::vector<std::string>{"Receiving pad states failed: time-out", "Receiving pad states failed: closed"}));
}

}  // namespace
}  // namespace core
