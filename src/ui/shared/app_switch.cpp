#include "ui/shared/app_switch.h"

#include <QPainter>

#include "constants/app_images.h"
#include "ui/shared/look.h"

namespace ui {

AppSwitch::AppSwitch(bool value, std::function<void()> onTap, QWidget* parent)
    : QAbstractButton(parent), value_(value), onTap_(std::move(onTap)) {
  setFixedSize(switchWidth, switchHeight);
  setFocusPolicy(Qt::NoFocus);
  setCursor(Qt::PointingHandCursor);
  connect(this, &QAbstractButton::clicked, this, [this] {
    if (onTap_) onTap_();
  });
}

void AppSwitch::setValue(bool value) {
  if (value == value_) return;
  value_ = value;
  update();
}

void AppSwitch::paintEvent(QPaintEvent*) {
  using constants::AppImages;
  QPainter painter(this);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.drawPixmap(rect(), assetPixmap(value_ ? AppImages::controlsSwitchOn : AppImages::controlsSwitchOff,
                                         devicePixelRatioF()));
}

}  // namespace ui
