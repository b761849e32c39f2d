#pragma once

#include <QWidget>

#include "core/scheduler.h"

namespace ui {

// A spinning progress indicator 50 x 50 in light grey: an open arc that turns once a
// second, moved on the program's scheduler while the widget exists.
class ProgressSpinner : public QWidget {
 public:
  static constexpr int side = 50;
  static constexpr core::Duration frame{40};
  static constexpr int degreesPerFrame = 360 * 40 / 1000;

  explicit ProgressSpinner(QWidget* parent = nullptr);

  // Where the arc starts, in degrees (moves every frame).
  int angle() const { return angle_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void step();

  int angle_ = 90;
  core::Timer next_;  // last: cancelled before the rest goes
};

}  // namespace ui
