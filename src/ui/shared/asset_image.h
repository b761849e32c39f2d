#pragma once

#include <QWidget>
#include <string>

#include "ui/shared/accessibility.h"

namespace ui {

// An image asset at its logical size (or a given one), sharp at every pixel ratio: the
// "@2x" file is drawn on screens above 1. Used for labels, titles and logos. Assistive
// tools read the text printed in it (its accessible name) as static text; a picture
// without text is a graphic without a name.
class AssetImage : public QWidget, public AccessibleControl {
 public:
  explicit AssetImage(std::string assetPath, QWidget* parent = nullptr);
  AssetImage(std::string assetPath, QSize size, QWidget* parent = nullptr);

  void setAssetPath(std::string assetPath);
  const std::string& assetPath() const { return assetPath_; }
  QSize sizeHint() const override;
  QAccessible::Role accessibleRole() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  std::string assetPath_;
  QSize size_;  // empty: the asset's own logical size
};

// The logical size of an asset (its 1x pixel size); empty when there is no such asset.
QSize assetSize(const std::string& assetPath);

}  // namespace ui
