#pragma once

#include <QPoint>
#include <QWidget>
#include <functional>
#include <optional>
#include <string>

#include "ui/shared/accessibility.h"

namespace ui {

// A sound pad's button, 77 x 51, drawn by the pad's lit or dark image. While it takes
// presses (enabled) it shows the pointing hand and reports the pointer: pressed when
// the left button goes down on it, let go when that button comes up, when the pointer
// leaves the button or starts a drag, and when the button goes away or is hidden while
// held. Its owner decides what a press sends; the button only shows the picture it is
// given.
//
// While it takes presses, Tab reaches it, a click gives it the focus, and holding
// Space holds the pad as holding the pointer does: pressed when the key goes down, let
// go when it comes up or the focus leaves. Assistive tools see a button. UI thread only.
class SoundPadButton : public QWidget, public AccessibleControl {
 public:
  static constexpr int buttonWidth = 77;
  static constexpr int buttonHeight = 51;

  // `onPress(true)` at a press, `onPress(false)` when that press ends.
  SoundPadButton(std::function<void(bool pressed)> onPress, QWidget* parent = nullptr);
  ~SoundPadButton() override;

  void setImage(std::string image);
  void setEnabledForPress(bool enabled);
  const std::string& image() const { return image_; }
  bool takesPresses() const { return enabled_; }
  bool isHeld() const { return pressedAt_.has_value(); }
  QAccessible::Role accessibleRole() const override { return QAccessible::Button; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

 private:
  void press(QPoint at);
  void letGo();

  std::function<void(bool)> onPress_;
  std::string image_;
  bool enabled_ = false;
  std::optional<QPoint> pressedAt_;
};

}  // namespace ui
