#pragma once

#include <optional>

namespace app {

// A rectangle in desktop coordinates (a multi-monitor desktop may have negative or
// offset origins).
struct Rect {
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
  friend bool operator==(const Rect&, const Rect&) = default;
};

// What the toolkit tells about where the main window is.
class WindowPlacement {
 public:
  virtual ~WindowPlacement() = default;
  // The frame of the screen that holds the window, or none when it is not known.
  virtual std::optional<Rect> currentScreenFrame() const = 0;
  virtual Rect windowFrame() const = 0;
  virtual void setWindowFrame(const Rect& frame) = 0;
};

// Centres the window, keeping its size, on the screen that holds it (at that screen's
// own origin, so a second monitor right of or above the first is handled). With no
// known screen the window is centred on the desktop origin.
void setDesktopWindowCenter(WindowPlacement& placement);

}  // namespace app
