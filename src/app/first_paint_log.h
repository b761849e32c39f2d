#pragma once

class QWidget;

namespace app {

// The line the log gets when a window is first painted.
inline constexpr const char* kFirstPaintLine = "Window painted";

// Logs kFirstPaintLine once, when `window` has been painted for the first time (its
// first frame done, the offscreen platform included): how long the user waits for the
// window after the program starts, for the start-up benchmark and for anyone reading
// the log. UI thread only; `window` must be a top-level widget that is not shown yet.
void logFirstPaint(QWidget& window);

}  // namespace app
