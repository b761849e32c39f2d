/*
 * Shows an image asset in a widget of fixed size and names it by the text printed in it. Both
 * constructors and setAssetPath derive size and accessible name from the path, so the two stay in
 * step with the picture; the role in turn follows from whether that name is empty.
 */
#include "ui/shared/asset_image.h"

#include <QPainter>

#include "ui/shared/look.h"

namespace ui {

QSize assetSize(const std::string& assetPath) { return assetPixmap(assetPath, 1.0).size(); }

AssetImage::AssetImage(std::string assetPath, QWidget* parent) : AssetImage(std::move(assetPath), QSize(), parent) {}

AssetImage::AssetImage(std::string assetPath, QSize size, QWidget* parent)
    : QWidget(parent), assetPath_(std::move(assetPath)), size_(size) {
  setFixedSize(sizeHint());
  setAccessibleName(assetText(assetPath_));
}

void AssetImage::setAssetPath(std::string assetPath) {
  if (assetPath == assetPath_) return;
  assetPath_ = std::move(assetPath);
  // Only a widget without a given size follows the new asset; a given size stays and the picture
  // is scaled into it.
  if (size_.isEmpty()) setFixedSize(sizeHint());
  setAccessibleName(assetText(assetPath_));
  update();
}

QAccessible::Role AssetImage::accessibleRole() const {
  return accessibleName().isEmpty() ? QAccessible::Graphic : QAccessible::StaticText;
}

QSize AssetImage::sizeHint() const { return size_.isEmpty() ? assetSize(assetPath_) : size_; }

void AssetImage::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.drawPixmap(rect(), assetPixmap(assetPath_, devicePixelRatioF()));
}

}  // namespace ui
