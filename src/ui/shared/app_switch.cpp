#include "ui/shared/app_switch.h"

#include <QKeyEvent>
#include <QPainter>

#include "constants/app_images.h"
#include "ui/shared/keyboard_focus.h"
#include "ui/shared/look.h"

namespace ui {

AppSwitch::AppSwitch(bool value, std::function<void()> onTap, QWidget* parent)
    : QAbstractButton(parent), value_(value), onTap_(std::move(onTap)) {
  setFixedSize(switchWidth, switchHeight);
  // Tab reaches it, and a click gives it the focus: the keys after a click act on what
  // was clicked, never on a control used before.
  setFocusPolicy(Qt::StrongFocus);
  setCursor(Qt::PointingHandCursor);
  setCheckable(true);
  setChecked(value_);
  connect(this, &QAbstractButton::clicked, this, [this] {
    if (onTap_) onTap_();
  });
}

void AppSwitch::setValue(bool value) {
  if (value == value_) return;
  value_ = value;
  // setChecked does not emit clicked, so setting the value from within onTap_ does not call onTap_
  // again.
  setChecked(value);
  update();
}

void AppSwitch::paintEvent(QPaintEvent*) {
  using constants::AppImages;
  QPainter painter(this);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.drawPixmap(rect(), assetPixmap(value_ ? AppImages::controlsSwitchOn : AppImages::controlsSwitchOff,
                                         devicePixelRatioF()));
  if (showsFocus(*this)) paintFocusRing(painter, QRectF(rect()), switchHeight / 2.0);
}

void AppSwitch::keyPressEvent(QKeyEvent* event) {
  // A held Enter repeats its key event; only the first one clicks here.
  if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && !event->isAutoRepeat()) {
    click();
    return;
  }
  QAbstractButton::keyPressEvent(event);
}

}  // namespace ui
