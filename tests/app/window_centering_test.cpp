#include "app/window_centering.h"

#include <gtest/gtest.h>

namespace app {
namespace {

class FakePlacement final : public WindowPlacement {
 public:
  FakePlacement(std::optional<Rect> screen, Rect window) : screen_(screen), frame(window) {}
  std::optional<Rect> currentScreenFrame() const override { return screen_; }
  Rect windowFrame() const override { return frame; }
  void setWindowFrame(const Rect& f) override { frame = f; }

  std::optional<Rect> screen_;
  Rect frame;
};

struct Case {
  const char* name;
  std::optional<Rect> screen;
  Rect window;
  Rect expected;
};

class WindowCentering : public ::testing::TestWithParam<Case> {};

TEST_P(WindowCentering, CentresOnTheScreenThatHoldsTheWindowKeepingItsSize) {
  FakePlacement placement(GetParam().screen, GetParam().window);
  setDesktopWindowCenter(placement);
  EXPECT_EQ(placement.frame, GetParam().expected);
}

// The expected corner is the screen's corner plus half the difference in size: on the second
// monitor x = 1920 + (1920 - 1280) / 2 = 2240 and y = (1080 - 800) / 2 = 140. A window wider than
// its screen gets a negative offset, (1024 - 1280) / 2 = -128, and sticks out equally on both
// sides. Without a screen the window's middle lands on (0, 0), so x = -1280 / 2 = -640.
INSTANTIATE_TEST_SUITE_P(
    Screens, WindowCentering,
    ::testing::Values(
        Case{"NoScreenCentresOnTheDesktopOrigin", std::nullopt, {300, 200, 1280, 800}, {-640, -400, 1280, 800}},
        Case{"PrimaryScreen", Rect{0, 0, 1920, 1080}, {10, 10, 1280, 800}, {320, 140, 1280, 800}},
        Case{"SecondMonitorRightOfThePrimary", Rect{1920, 0, 1920, 1080}, {2000, 50, 1280, 800}, {2240, 140, 1280, 800}},
        Case{"MonitorAboveAndLeftOfTheOrigin", Rect{-1280, -1024, 1280, 1024}, {0, 0, 800, 600}, {-1040, -812, 800, 600}},
        Case{"WindowLargerThanTheScreen", Rect{0, 0, 1024, 768}, {0, 0, 1280, 800}, {-128, -16, 1280, 800}}),
    [](const ::testing::TestParamInfo<Case>& row) { return row.param.name; });

}  // namespace
}  // namespace app
