#pragma once

#include <QWidget>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "ui/shared/accessibility.h"

namespace ui {

// A segmented selector drawn by images: `images[i]` shows the whole selector with option
// i selected. Over it lie equal tap zones, one per option; a click on an option other
// than the selected one reports its index. The selector never changes its own index; its
// owner sets the new one once it is stored.
//
// Tab reaches it and a click gives it the focus. The arrow keys report the option
// beside the selected one (Left and Up the one before, Right and Down the one after),
// Home and End the first and the last, as a click on that option does; at an end they
// do nothing. Assistive tools see a combo box whose value is the selected option's
// text.
class AppImageToggleButton : public QWidget, public AccessibleControl {
 public:
  static constexpr int selectorHeight = 28;

  AppImageToggleButton(std::vector<std::string> images, int width, int selectedIndex,
                       std::function<void(int)> onChanged, QWidget* parent = nullptr);

  void setSelectedIndex(int selectedIndex);
  int selectedIndex() const { return selectedIndex_; }
  const std::vector<std::string>& images() const { return images_; }

  QAccessible::Role accessibleRole() const override { return QAccessible::ComboBox; }
  QString accessibleValue() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;

 private:
  std::optional<int> zoneAt(QPointF position) const;
  void updateCursor(QPointF position);

  std::vector<std::string> images_;
  int selectedIndex_;
  std::function<void(int)> onChanged_;
  std::optional<int> pressedZone_;
};

}  // namespace ui
