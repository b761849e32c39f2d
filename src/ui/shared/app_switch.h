#pragma once

#include <QAbstractButton>
#include <functional>

namespace ui {

// An on/off switch drawn by the switch images, 41 x 24. A click calls onTap; the owner
// decides the new value and sets it. Tab reaches it and a click gives it the focus,
// and Space or Enter presses it as a click does. Assistive tools see a check box that
// is checked while the switch is on.
class AppSwitch : public QAbstractButton {
 public:
  static constexpr int switchWidth = 41;
  static constexpr int switchHeight = 24;

  AppSwitch(bool value, std::function<void()> onTap, QWidget* parent = nullptr);

  void setValue(bool value);
  bool value() const { return value_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  // A click leaves the shown value to the owner.
  void nextCheckState() override {}

 private:
  bool value_;
  std::function<void()> onTap_;
};

}  // namespace ui
