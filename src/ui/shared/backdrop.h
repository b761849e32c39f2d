#pragma once

#include <QWidget>

#include "core/scheduler.h"

class QGraphicsOpacityEffect;

namespace ui {

// Wraps the main content: while blocked the content is dimmed to half opacity, every
// pointer input to it (clicks, wheel, hover) is swallowed and it is disabled, so no key
// reaches it and assistive tools tell it is unavailable; unblocked it is opaque and
// live. The opacity moves over 50 ms on the program's scheduler (frames of 10 ms); input
// is blocked or let through at once.
class Backdrop : public QWidget {
 public:
  static constexpr double dimmedOpacity = 0.5;
  static constexpr core::Duration transition{50};
  static constexpr core::Duration frame{10};

  Backdrop(bool isBlocked, QWidget* content, QWidget* parent = nullptr);

  void setBlocked(bool isBlocked);
  bool isBlocked() const { return isBlocked_; }
  QWidget* content() const { return content_; }
  // The content's opacity as drawn now (moves during the transition).
  double contentOpacity() const;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void fadeStep();

  QWidget* content_;
  QWidget* shield_;
  QGraphicsOpacityEffect* effect_;
  bool isBlocked_;
  double fadeFrom_ = 1.0;
  core::TimePoint fadeStart_{};
  core::Timer nextFrame_;  // last: cancelled before the rest goes
};

}  // namespace ui
