#include "ui/sound_pad/sound_pad_button.h"

#include <QMouseEvent>
#include <QPainter>

#include "ui/shared/look.h"
#include "ui/sound_pad/sound_pad_model.h"

namespace ui {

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

void SoundPadButton::setEnabledForPress(bool enabled) {
  enabled_ = enabled;
  setCursor(enabled ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

void SoundPadButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.drawPixmap(rect(), assetPixmap(image_, devicePixelRatioF()));
}

void SoundPadButton::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || !enabled_ || pressedAt_) return;
  pressedAt_ = event->position().toPoint();
  if (onPress_) onPress_(true);
}

void SoundPadButton::mouseMoveEvent(QMouseEvent* event) {
  if (!pressedAt_) return;
  const QPoint at = event->position().toPoint();
  const QPoint moved = at - *pressedAt_;
  if (pointerLetsPadGo(moved.x(), moved.y(), rect().contains(at))) letGo();
}

void SoundPadButton::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) letGo();
}

void SoundPadButton::hideEvent(QHideEvent*) { letGo(); }

void SoundPadButton::letGo() {
  if (!pressedAt_) return;
  pressedAt_.reset();
  if (onPress_) onPress_(false);
}

}  // namespace ui
