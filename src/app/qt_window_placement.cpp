#include "app/qt_window_placement.h"

#include <QScreen>

namespace app {

std::optional<Rect> QtWindowPlacement::currentScreenFrame() const {
  const QScreen* screen = window_.screen();
  if (screen == nullptr) return std::nullopt;
  const QRect g = screen->geometry();
  return Rect{g.left(), g.top(), g.width(), g.height()};
}

Rect QtWindowPlacement::windowFrame() const {
  const QRect f = window_.frameGeometry();
  return Rect{f.left(), f.top(), f.width(), f.height()};
}

void QtWindowPlacement::setWindowFrame(const Rect& frame) {
  // move() places a top-level window by its frame; the size stays as it is.
  window_.move(frame.left, frame.top);
}

}  // namespace app
