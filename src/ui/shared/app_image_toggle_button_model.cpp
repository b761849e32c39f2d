/*
 * Finds the tap zone by scaling x to the zone count: x 45 of 90 with 3 zones gives 1.5, so zone 1.
 */
#include "ui/shared/app_image_toggle_button_model.h"

#include <algorithm>
#include <cmath>

namespace ui {

std::optional<int> toggleZoneAt(double x, double width, int count) {
  if (count <= 0 || width <= 0.0 || x < 0.0 || x >= width) return std::nullopt;
  const int zone = static_cast<int>(std::floor(x * count / width));
  // Guards against floating-point rounding up to count when x lies just below width.
  return std::min(zone, count - 1);
}

}  // namespace ui
