#pragma once

#include <QWidget>

#include "app/window_centering.h"

namespace app {

// Window placement of a top-level Qt widget: its frame and the screen it is on.
class QtWindowPlacement final : public WindowPlacement {
 public:
  explicit QtWindowPlacement(QWidget& window) : window_(window) {}

  std::optional<Rect> currentScreenArea() const override;
  Rect windowFrame() const override;
  FrameMargins frameMargins() const override;
  void setWindowFrame(const Rect& frame) override;

 private:
  QWidget& window_;
};

}  // namespace app
