#pragma once

#include <optional>

#include "ui/main/main_model.h"

namespace app {

// A rectangle in desktop coordinates (a multi-monitor desktop may have negative or
// offset origins), as the main screen places its MIDI monitor.
using Rect = ui::ScreenRect;

// The window system's frame around the window's content: the title bar and borders.
struct FrameMargins {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
  friend bool operator==(const FrameMargins&, const FrameMargins&) = default;
};

// What the toolkit tells about where the main window is.
class WindowPlacement {
 public:
  virtual ~WindowPlacement() = default;
  // The part of the screen that holds the window where windows may go (the screen less
  // its panels and task bars), or none when it is not known.
  virtual std::optional<Rect> currentScreenArea() const = 0;
  // The window with its frame.
  virtual Rect windowFrame() const = 0;
  // The frame around the content; all 0 until the window system has told it.
  virtual FrameMargins frameMargins() const = 0;
  // Places the window with its frame at `frame` (the content gets what the margins leave).
  virtual void setWindowFrame(const Rect& frame) = 0;
};

// Places the window, frame included, within the free area of the screen that holds it:
// at its size when that fits, else as large as the area, and centred there (at that
// screen's own origin, so a second monitor right of or above the first is handled), so
// the title bar is always on screen. With no known screen the window keeps its size and
// is centred on the desktop origin. The window's content may shrink below its natural
// size: the main screen's body then scrolls.
void setDesktopWindowCenter(WindowPlacement& placement);

// True when the window, frame included, lies wholly within the free area of its screen
// (also when that area is not known: there is nothing to mend then).
bool frameIsWithinScreenArea(const WindowPlacement& placement);

}  // namespace app
