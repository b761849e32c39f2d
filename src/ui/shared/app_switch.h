#pragma once

#include <QAbstractButton>
#include <functional>

namespace ui {

// An on/off switch drawn by the switch images, 41 x 24. A click calls onTap; the owner
// decides the new value and sets it.
class AppSwitch : public QAbstractButton {
 public:
  static constexpr int switchWidth = 41;
  static constexpr int switchHeight = 24;

  AppSwitch(bool value, std::function<void()> onTap, QWidget* parent = nullptr);

  void setValue(bool value);
  bool value() const { return value_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  bool value_;
  std::function<void()> onTap_;
};

}  // namespace ui
