/*
 * Draws one image out of a list for the current selection and turns clicks and keys into requests
 * for another index. Input doesn't change the selection: the mouse and key handlers only call the
 * callback with the wanted index, and the picture stays as it is until setSelectedIndex is called.
 * A click takes two steps, since the press stores its zone and the release reports it only when it
 * ends in the same zone.
 */
#include "ui/shared/app_image_toggle_button.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include "ui/shared/app_image_toggle_button_model.h"
#include "ui/shared/key_step_model.h"
#include "ui/shared/keyboard_focus.h"
#include "ui/shared/look.h"

namespace ui {

AppImageToggleButton::AppImageToggleButton(std::vector<std::string> images, int width, int selectedIndex,
                                           std::function<void(int)> onChanged, QWidget* parent)
    : QWidget(parent), images_(std::move(images)), selectedIndex_(selectedIndex), onChanged_(std::move(onChanged)) {
  setFixedSize(width, selectorHeight);
  // Without tracking, Qt sends move events only while a button is held, and the cursor would not
  // follow a hovering pointer.
  setMouseTracking(true);
  // Tab reaches it, and a click gives it the focus: the keys after a click act on what
  // was clicked, never on a control used before.
  setFocusPolicy(Qt::StrongFocus);
}

void AppImageToggleButton::setSelectedIndex(int selectedIndex) {
  if (selectedIndex == selectedIndex_) return;
  selectedIndex_ = selectedIndex;
  update();
  notifyAccessibleValue(*this, accessibleValue());
  // Which zones react depends on the selection, and a pointer at rest sends no move event, so the
  // cursor is refreshed here.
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

QString AppImageToggleButton::accessibleValue() const {
  // The index may have no image; this check guards the lookup below, and the value is then empty.
  if (!toggleShowsImage(selectedIndex_, static_cast<int>(images_.size()))) return {};
  return assetText(images_[static_cast<std::size_t>(selectedIndex_)]);
}

void AppImageToggleButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  if (toggleShowsImage(selectedIndex_, static_cast<int>(images_.size())))
    painter.drawPixmap(rect(), assetPixmap(images_[static_cast<std::size_t>(selectedIndex_)], devicePixelRatioF()));
  if (showsFocus(*this)) paintFocusRing(painter, QRectF(rect()), 5.0);  // the selector image's corners
}

void AppImageToggleButton::keyPressEvent(QKeyEvent* event) {
  std::optional<KeyStep> step;
  switch (event->key()) {
    case Qt::Key_Left:
    case Qt::Key_Up:
      step = KeyStep::previous;
      break;
    case Qt::Key_Right:
    case Qt::Key_Down:
      step = KeyStep::next;
      break;
    case Qt::Key_Home:
      step = KeyStep::first;
      break;
    case Qt::Key_End:
      step = KeyStep::last;
      break;
    default:
      QWidget::keyPressEvent(event);
      return;
  }
  const int count = static_cast<int>(images_.size());
  const std::optional<int> shown =
      toggleShowsImage(selectedIndex_, count) ? std::optional<int>(selectedIndex_) : std::nullopt;
  // The option's tap zone would report the same.
  if (const auto target = keyStepTarget(shown, count, *step); target && onChanged_) onChanged_(*target);
}

void AppImageToggleButton::mousePressEvent(QMouseEvent* event) {
  // Any new press drops the stored zone, so pressing the right button during a left press cancels
  // the click.
  pressedZone_.reset();
  if (event->button() != Qt::LeftButton) return;
  const auto zone = zoneAt(event->position());
  if (zone && toggleZoneReacts(*zone, selectedIndex_)) pressedZone_ = zone;
}

void AppImageToggleButton::mouseReleaseEvent(QMouseEvent* event) {
  // Cleared before the callback runs and whichever button was released. Pressing in zone 2 and
  // releasing in zone 0, or outside the widget, reports nothing.
  const auto pressed = std::exchange(pressedZone_, std::nullopt);
  if (event->button() != Qt::LeftButton || !pressed || zoneAt(event->position()) != pressed) return;
  if (onChanged_) onChanged_(*pressed);
}

void AppImageToggleButton::mouseMoveEvent(QMouseEvent* event) { updateCursor(event->position()); }

}  // namespace ui
