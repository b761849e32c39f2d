/*
 * Turns mouse and Space events into paired press and release reports through onPress_. The event
 * handlers go through press() and letGo(), and pressedAt_ is both the held flag and the point that
 * drags are measured from. Losing the focus, being hidden and being destroyed lead to the same
 * letGo() as a normal release.
 */
#include "ui/sound_pad/sound_pad_button.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include "ui/shared/keyboard_focus.h"
#include "ui/shared/look.h"
#include "ui/sound_pad/sound_pad_model.h"

namespace ui {

namespace {
constexpr double padCornerRadius = 8.0;  // the pad pictures' corners
}  // namespace

SoundPadButton::SoundPadButton(std::function<void(bool)> onPress, QWidget* parent)
    : QWidget(parent), onPress_(std::move(onPress)) {
  setFixedSize(buttonWidth, buttonHeight);
  setCursor(Qt::ArrowCursor);
}

// A button that goes while held (the panel rebuilt for the other model) lets its pad go.
SoundPadButton::~SoundPadButton() { letGo(); }

void SoundPadButton::setImage(std::string image) {
  if (image == image_) return;
  image_ = std::move(image);
  update();
}

// Switching off does not end a press: pressedAt_ stays, and letGo() still reports the release
// later.
void SoundPadButton::setEnabledForPress(bool enabled) {
  enabled_ = enabled;
  setCursor(enabled ? Qt::PointingHandCursor : Qt::ArrowCursor);
  // A dark pad plays nothing: Tab passes it by, as it does a disabled button.
  setFocusPolicy(enabled ? Qt::StrongFocus : Qt::NoFocus);
}

void SoundPadButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.drawPixmap(rect(), assetPixmap(image_, devicePixelRatioF()));
  if (showsFocus(*this)) paintFocusRing(painter, QRectF(rect()), padCornerRadius);
}

void SoundPadButton::press(QPoint at) {
  // One press at a time: Space during a mouse press, or the reverse, is ignored.
  if (!enabled_ || pressedAt_) return;
  pressedAt_ = at;
  if (onPress_) onPress_(true);
}

void SoundPadButton::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) press(event->position().toPoint());
}

void SoundPadButton::keyPressEvent(QKeyEvent* event) {
  if (event->key() != Qt::Key_Space) return QWidget::keyPressEvent(event);
  // The key's own repeats while held change nothing.
  if (!event->isAutoRepeat()) press(rect().center());
}

void SoundPadButton::keyReleaseEvent(QKeyEvent* event) {
  if (event->key() != Qt::Key_Space) return QWidget::keyReleaseEvent(event);
  // Key repeat also sends release events while the key is down; acting on them would end the hold
  // early.
  if (!event->isAutoRepeat()) letGo();
}

void SoundPadButton::focusOutEvent(QFocusEvent* event) {
  letGo();
  QWidget::focusOutEvent(event);
}

void SoundPadButton::mouseMoveEvent(QMouseEvent* event) {
  if (!pressedAt_) return;
  const QPoint at = event->position().toPoint();
  // Qt keeps sending moves to the pressed widget when the pointer is outside it, so the position
  // is tested as well as the distance.
  const QPoint moved = at - *pressedAt_;
  if (pointerLetsPadGo(moved.x(), moved.y(), rect().contains(at))) letGo();
}

void SoundPadButton::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) letGo();
}

void SoundPadButton::hideEvent(QHideEvent*) { letGo(); }

void SoundPadButton::letGo() {
  if (!pressedAt_) return;
  // Cleared before the callback, so when a release is followed by a hide, only the first is
  // reported.
  pressedAt_.reset();
  if (onPress_) onPress_(false);
}

}  // namespace ui
