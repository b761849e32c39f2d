#include "core/log.h"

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
  EXPECT_FALSE(outer.contains("thir"));
}

}  // namespace
}  // namespace core
