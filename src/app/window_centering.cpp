/*
 * Does the placement arithmetic on plain rectangles, reaching the window only through
 * WindowPlacement.
 */
#include "app/window_centering.h"

#include <algorithm>

namespace app {

void setDesktopWindowCenter(WindowPlacement& placement) {
  const std::optional<Rect> area = placement.currentScreenArea();
  Rect frame = placement.windowFrame();
  if (area) {
    frame.width = std::min(frame.width, area->width);
    frame.height = std::min(frame.height, area->height);
  }
  const Rect centreOf = area.value_or(Rect{});
  // An area at left 1920 and 1920 wide with a frame 1000 wide gives 1920 + (1920 - 1000) / 2 =
  // 2380.
  frame.left = centreOf.left + (centreOf.width - frame.width) / 2;
  frame.top = centreOf.top + (centreOf.height - frame.height) / 2;
  placement.setWindowFrame(frame);
}

bool frameIsWithinScreenArea(const WindowPlacement& placement) {
  const std::optional<Rect> area = placement.currentScreenArea();
  if (!area) return true;
  const Rect f = placement.windowFrame();
  // Touching edges count as within, so a frame cut down to the whole area passes.
  return f.left >= area->left && f.top >= area->top && f.left + f.width <= area->left + area->width &&
         f.top + f.height <= area->top + area->height;
}

}  // namespace app
