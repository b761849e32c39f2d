#include "ui/shared/app_image_button.h"

#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>

#include "ui/shared/accessibility.h"
#include "ui/shared/asset_image.h"
#include "ui/shared/keyboard_focus.h"
#include "ui/shared/look.h"

namespace ui {

namespace {
constexpr double cornerRadius = 6.0;
}  // namespace

AppImageButton::AppImageButton(std::string image, AppImageButtonOptions options, QWidget* parent)
    : QAbstractButton(parent), image_(std::move(image)), options_(std::move(options)) {
  // Tab reaches it, and a click gives it the focus: the keys after a click act on what
  // was clicked, never on a control used before.
  setFocusPolicy(Qt::StrongFocus);
  setAccessibleName(assetText(shownImage()));
  setAttribute(Qt::WA_Hover);
  setFixedSize(sizeHint());
  setIsDisabled(options_.isDisabled);
  connect(this, &QAbstractButton::clicked, this, [this] {
    if (options_.onTap) options_.onTap();
  });
}

void AppImageButton::setIsActive(bool isActive) {
  if (options_.isActive == isActive) return;
  // Read before the flag changes: if the current name equals the old caption, it follows the
  // image; a name set by the owner differs and is kept.
  const QString caption = assetText(shownImage());
  options_.isActive = isActive;
  if (accessibleName() == caption) setAccessibleName(assetText(shownImage()));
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
  // Measured on the normal image even while active, so swapping images does not ask for another
  // size.
  const QSize own = assetSize(image_);
  return {options_.width.value_or(own.width()), options_.height.value_or(own.height())};
}

void AppImageButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
  QPainterPath shape;
  shape.addRoundedRect(QRectF(rect()), cornerRadius, cornerRadius);
  painter.setClipPath(shape);
  // Drawn by its own disabled flag: a button in a dimmed body is dimmed once, by the body.
  if (options_.isDisabled) painter.setOpacity(0.5);
  painter.drawPixmap(rect(), assetPixmap(shownImage(), devicePixelRatioF()));
  // Stopping here keeps the highlight and the focus ring off a disabled button.
  if (options_.isDisabled) return;
  // The press and hover highlight: a veil of light over the image.
  const int alpha = isDown() ? 46 : underMouse() ? 20 : 0;
  if (alpha > 0) painter.fillPath(shape, QColor(255, 255, 255, alpha));
  if (showsFocus(*this)) paintFocusRing(painter, QRectF(rect()), cornerRadius);
}

void AppImageButton::keyPressEvent(QKeyEvent* event) {
  // Repeats of a held Enter are passed on instead of clicking again here.
  if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && !event->isAutoRepeat()) {
    click();
    return;
  }
  QAbstractButton::keyPressEvent(event);
}

}  // namespace ui
