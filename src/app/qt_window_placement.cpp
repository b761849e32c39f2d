/*
 * Translates between Qt's geometry of a top-level widget, which covers the content alone, and the
 * frame rectangles the centring code works in. Reading adds the margins and writing takes them off
 * again, both through frameMargins().
 */
#include "app/qt_window_placement.h"

#include <QMargins>
#include <QScreen>
#include <QWindow>

namespace app {

std::optional<Rect> QtWindowPlacement::currentScreenArea() const {
  const QScreen* screen = window_.screen();
  if (screen == nullptr) return std::nullopt;
  const QRect g = screen->availableGeometry();
  return Rect{g.left(), g.top(), g.width(), g.height()};
}

Rect QtWindowPlacement::windowFrame() const {
  const FrameMargins m = frameMargins();
  const QRect g = window_.geometry();
  return Rect{g.left() - m.left, g.top() - m.top, g.width() + m.left + m.right, g.height() + m.top + m.bottom};
}

FrameMargins QtWindowPlacement::frameMargins() const {
  const QWindow* handle = window_.windowHandle();
  // A widget has no window handle before its native window is created; until then the frame equals
  // the content.
  if (handle == nullptr) return {};
  const QMargins m = handle->frameMargins();
  return {m.left(), m.top(), m.right(), m.bottom()};
}

void QtWindowPlacement::setWindowFrame(const Rect& frame) {
  const FrameMargins m = frameMargins();
  // A top-level window's size is its content's; move() places it by its frame.
  window_.resize(frame.width - m.left - m.right, frame.height - m.top - m.bottom);
  window_.move(frame.left, frame.top);
}

}  // namespace app
