/*
 * Centres a fake window on a fake screen and checks where its frame ends up. The fake holds one
 * screen area and one frame: setDesktopWindowCenter reads them through the WindowPlacement
 * interface and writes the new frame back, where the test picks it up. A last test gives frames to
 * frameIsWithinScreenArea directly, with no centring before it.
 */
#include "app/window_centering.h"

#include <gtest/gtest.h>

namespace app {
namespace {

class FakePlacement final : public WindowPlacement {
 public:
  FakePlacement(std::optional<Rect> screen, Rect window) : screen_(screen), frame(window) {}
  std::optional<Rect> currentScreenArea() const override { return screen_; }
  Rect windowFrame() const override { return frame; }
  FrameMargins frameMargins() const override { return {}; }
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

TEST_P(WindowCentering, CentresWithinTheFreeAreaOfItsScreenShrinkingToFit) {
  FakePlacement placement(GetParam().screen, GetParam().window);
  setDesktopWindowCenter(placement);
  EXPECT_EQ(placement.frame, GetParam().expected);
  EXPECT_TRUE(frameIsWithinScreenArea(placement)) << "the title bar and every edge are on screen";
}

// The window's old position has no part in the result. On the second monitor x is 1920 + (1920 -
// 1280) / 2 = 2240 and y is (1080 - 800) / 2 = 140. Without a screen the window's middle lands on
// 0,0, hence -640 and -400. A side longer than the area is cut to it: 830 becomes 728 on the first
// laptop, while x is still centred at (1366 - 1280) / 2 = 43.
INSTANTIATE_TEST_SUITE_P(
    Screens, WindowCentering,
    ::testing::Values(
        Case{"NoScreenCentresOnTheDesktopOrigin", std::nullopt, {300, 200, 1280, 800}, {-640, -400, 1280, 800}},
        Case{"PrimaryScreen", Rect{0, 0, 1920, 1080}, {10, 10, 1280, 800}, {320, 140, 1280, 800}},
        Case{"SecondMonitorRightOfThePrimary", Rect{1920, 0, 1920, 1080}, {2000, 50, 1280, 800}, {2240, 140, 1280, 800}},
        Case{"MonitorAboveAndLeftOfTheOrigin", Rect{-1280, -1024, 1280, 1024}, {0, 0, 800, 600}, {-1040, -812, 800, 600}},
        Case{"WindowLargerThanTheScreen", Rect{0, 0, 1024, 768}, {0, 0, 1280, 800}, {0, 0, 1024, 768}},
        // The window's natural 1280 x 800 with a 30-high title bar, on laptops with a
        // 40-high panel at the bottom or the top.
        Case{"Laptop1366x768PanelAtTheBottom", Rect{0, 0, 1366, 728}, {0, 0, 1280, 830}, {43, 0, 1280, 728}},
        Case{"Laptop1280x720PanelAtTheTop", Rect{0, 40, 1280, 680}, {0, 0, 1280, 830}, {0, 40, 1280, 680}},
        Case{"TallerThanTheAreaOnlyShrinksInHeight", Rect{0, 0, 1920, 700}, {0, 0, 1280, 830}, {320, 0, 1280, 700}}),
    [](const ::testing::TestParamInfo<Case>& row) { return row.param.name; });

TEST(WindowCentering, AFrameOutsideTheAreaIsNotWithinIt) {
  // Only the top edge is at fault here, as -15 + 743 = 728 is just the area's bottom.
  EXPECT_FALSE(frameIsWithinScreenArea(FakePlacement(Rect{0, 0, 1366, 728}, {43, -15, 1280, 743})))
      << "a title bar above the screen";
  EXPECT_FALSE(frameIsWithinScreenArea(FakePlacement(Rect{0, 0, 1366, 728}, {43, 0, 1280, 768}))) << "under a panel";
  // With no screen known there is no area to leave, so a frame at negative coordinates passes.
  EXPECT_TRUE(frameIsWithinScreenArea(FakePlacement(std::nullopt, {-500, -500, 1280, 800})));
}

}  // namespace
}  // namespace app
