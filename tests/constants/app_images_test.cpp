/*
 * Checks that image paths are built with the right folder, extension and pad number.
 */
#include "constants/app_images.h"

#include <gtest/gtest.h>

namespace constants {
namespace {

TEST(AppImages, PathsLieUnderTheImagesFolder) {
  EXPECT_EQ(AppImages::listMenuIcon, "assets/images/listMenuIcon.png");
  EXPECT_EQ(AppImages::midiParameterMappi, "assets/images/midiParameterMappi.png");
  for (const auto& path : AppImages::all()) {
    // Searching backwards from position 0 can match at the very start alone, so this is a prefix
    // test.
    EXPECT_EQ(path.rfind("assets/images/", 0), 0u) << path;
    EXPECT_EQ(path.substr(path.size() - 4), ".png") << path;
  }
}

TEST(AppImages, PadButtonPathsCarryThePadNumber) {
  EXPECT_EQ(AppImages::soundPadBtnXOn(1), "assets/images/soundPadBtn1On.png");
  EXPECT_EQ(AppImages::soundPadBtnXOff(4), "assets/images/soundPadBtn4Off.png");
}

}  // namespace
}  // namespace constants
