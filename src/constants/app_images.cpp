/*
 * Builds the pad button paths from a number and gathers the full path list, expanding the header's
 * MIREL_APP_IMAGES for the fixed names.
 */
#include "constants/app_images.h"

namespace constants {

namespace {
// Read by all() alone: 4 pads in two states add eight paths after the fixed ones.
constexpr int padCount = 4;
}  // namespace

std::string AppImages::soundPadBtnXOn(int n) { return "assets/images/soundPadBtn" + std::to_string(n) + "On.png"; }

std::string AppImages::soundPadBtnXOff(int n) { return "assets/images/soundPadBtn" + std::to_string(n) + "Off.png"; }

std::vector<std::string> AppImages::all() {
  std::vector<std::string> paths = {
#define MIREL_APP_IMAGE_ENTRY(name) std::string(AppImages::name),
      MIREL_APP_IMAGES(MIREL_APP_IMAGE_ENTRY)
#undef MIREL_APP_IMAGE_ENTRY
  };
  for (int n = 1; n <= padCount; ++n) {
    paths.push_back(soundPadBtnXOn(n));
    paths.push_back(soundPadBtnXOff(n));
  }
  return paths;
}

}  // namespace constants
