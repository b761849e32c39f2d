#pragma once

#include <optional>

namespace ui {

// A segmented selector `width` wide is split into `count` tap zones of equal width, left
// to right. The zone under x, or none outside the selector.
std::optional<int> toggleZoneAt(double x, double width, int count);

// The selected option's zone does nothing; every other zone (all of them when the
// selected index is outside the options) reports its index.
inline bool toggleZoneReacts(int zone, int selectedIndex) { return zone != selectedIndex; }

// The selector draws the image of the selected option, and none when the index is
// outside the images.
inline bool toggleShowsImage(int selectedIndex, int imageCount) {
  return selectedIndex >= 0 && selectedIndex < imageCount;
}

}  // namespace ui
