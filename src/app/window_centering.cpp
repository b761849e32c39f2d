/*
 * Moves the window so that its centre meets the centre of its screen.
 */
#include "app/window_centering.h"

namespace app {

void setDesktopWindowCenter(WindowPlacement& placement) {
  const Rect screen = placement.currentScreenFrame().value_or(Rect{});
  const Rect window = placement.windowFrame();
  const int centreX = screen.left + screen.width / 2;
  const int centreY = screen.top + screen.height / 2;
  // A 1280x800 window on a 1920x1080 screen whose origin is (1920, 0): the centre is (2880, 540),
  // so the window goes to (2240, 140).
  placement.setWindowFrame(Rect{centreX - window.width / 2, centreY - window.height / 2, window.width, window.height});
}

}  // namespace app
