#include "ui/shared/app_image_button.h"

#include <QPainter>
#include <QPainterPath>

#include "ui/shared/asset_image.h"
#include "ui/shared/look.h"

namespace ui {

namespace {
constexpr double cornerRadius = 6.0;
}  // namespace

AppImageButton::AppImageButton(std::string image, AppImageButtonOptions options, QWidget* parent)
    : QAbstractButton(parent), image_(std::move(image)), options_(std::move(options)) {
  setFocusPolicy(Qt::NoFocus);
  setAttribute(Qt::WA_Hover);
  setFixedSize(sizeHint());
  setIsDisabled(options_.isDisabled);
  connect(this, &QAbstractButton::clicked, this, [this] {
    if (options_.onTap) options_.onTap();
  });
}

void AppImageButton::setIsActive(bool isActive) {
  if (options_.isActive == isActive) return;
  options_.isActive = isActive;
  update();
}

void AppImageButton::setIsDisabled(bool isDisabled) {
  options_.isDisabled = isDisabled;
  setEnabled(!isDisabled);
  setCursor(isDisabled ? Qt::ArrowCursor : Qt::PointingHandCursor);
  update();
}

const std::string& AppImageButton::shownImage() const {
  return options_.isActive && !options_.activeImage.empty() ? options_.activeImage : image_;
}

QSize AppImageButton::sizeHint() const {
  const QSize own = assetSize(image_);
  return {options_.width.value_or(own.width()), options_.height.value_or(own.height())};
}

void AppImageButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
  QPainterPath shape;
  shape.addRoundedRect(QRectF(rect()), cornerRadius, cornerRadius);
  painter.setClipPath(shape);
  if (!isEnabled()) painter.setOpacity(0.5);
  painter.drawPixmap(rect(), assetPixmap(shownImage(), devicePixelRatioF()));
  if (!isEnabled()) return;
  // The press and hover highlight: a veil of light over the image.
  const int alpha = isDown() ? 46 : underMouse() ? 20 : 0;
  if (alpha > 0) painter.fillPath(shape, QColor(255, 255, 255, alpha));
}

}  // namespace ui
