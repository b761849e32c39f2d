#pragma once

#include <QEvent>
#include <QWidget>

namespace ui {

// The pointer events that a shield over other widgets takes for itself: presses, releases,
// double clicks, moves (so nothing below hovers), the wheel and context menus.
bool isPointerEvent(const QEvent& event);

// A transparent widget that lies over others and takes every pointer event for itself.
class InputShield : public QWidget {
 public:
  explicit InputShield(QWidget* parent = nullptr);

 protected:
  bool event(QEvent* e) override;
};

}  // namespace ui
