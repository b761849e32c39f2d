#include "ui/shared/app_image_toggle_button.h"

#include <QMouseEvent>
#include <QPainter>

#include "ui/shared/app_image_toggle_button_model.h"
#include "ui/shared/look.h"

namespace ui {

AppImageToggleButton::AppImageToggleButton(std::vector<std::string> images, int width, int selectedIndex,
                                           std::function<void(int)> onChanged, QWidget* parent)
    : QWidget(parent), images_(std::move(images)), selectedIndex_(selectedIndex), onChanged_(std::move(onChanged)) {
  setFixedSize(width, selectorHeight);
  setMouseTracking(true);
}

void AppImageToggleButton::setSelectedIndex(int selectedIndex) {
  if (selectedIndex == selectedIndex_) return;
  selectedIndex_ = selectedIndex;
  update();
  if (underMouse()) updateCursor(mapFromGlobal(QCursor::pos()));
}

std::optional<int> AppImageToggleButton::zoneAt(QPointF position) const {
  if (position.y() < 0 || position.y() >= selectorHeight) return std::nullopt;
  return toggleZoneAt(position.x(), width(), static_cast<int>(images_.size()));
}

void AppImageToggleButton::updateCursor(QPointF position) {
  const auto zone = zoneAt(position);
  setCursor(zone && toggleZoneReacts(*zone, selectedIndex_) ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

void AppImageToggleButton::paintEvent(QPaintEvent*) {
  if (!toggleShowsImage(selectedIndex_, static_cast<int>(images_.size()))) return;
  QPainter painter(this);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.drawPixmap(rect(), assetPixmap(images_[static_cast<std::size_t>(selectedIndex_)], devicePixelRatioF()));
}

void AppImageToggleButton::mousePressEvent(QMouseEvent* event) {
  pressedZone_.reset();
  if (event->button() != Qt::LeftButton) return;
  const auto zone = zoneAt(event->position());
  if (zone && toggleZoneReacts(*zone, selectedIndex_)) pressedZone_ = zone;
}

void AppImageToggleButton::mouseReleaseEvent(QMouseEvent* event) {
  const auto pressed = std::exchange(pressedZone_, std::nullopt);
  if (event->button() != Qt::LeftButton || !pressed || zoneAt(event->position()) != pressed) return;
  if (onChanged_) onChanged_(*pressed);
}

void AppImageToggleButton::mouseMoveEvent(QMouseEvent* event) { updateCursor(event->position()); }

}  // namespace ui
