#pragma once

#include <QWidget>
#include <string>

class QVBoxLayout;

namespace ui {

// One of the main screen's two panels: the dark surface with rounded corners, and in
// its column the space the main screen leaves above the title, then the title image.
// What the panel shows goes below, in column(). UI thread only.
class Panel : public QWidget {
 public:
  static constexpr int sidePadding = 16;
  static constexpr int bottomPadding = 12;

  Panel(std::string titleImage, int topSpace, QWidget* parent = nullptr);

  void setTopSpace(int topSpace);
  int topSpace() const { return topSpace_; }

 protected:
  // The top space (index 0) and the title (index 1), then the panel's own content.
  QVBoxLayout* column() const { return column_; }
  void paintEvent(QPaintEvent* event) override;

 private:
  QVBoxLayout* column_;
  QWidget* space_;
  int topSpace_ = 0;
};

}  // namespace ui
