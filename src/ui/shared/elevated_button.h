#pragma once

#include <QPushButton>
#include <string>

namespace ui {

// The grey push button of message boxes (AppStyles::elevatedButton). Tab reaches it (a
// click does not take the focus); Space presses it, and so does Enter in a dialog.
class ElevatedButton : public QPushButton {
 public:
  explicit ElevatedButton(const std::string& text, QWidget* parent = nullptr);
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
};

}  // namespace ui
