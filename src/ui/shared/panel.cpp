/*
 * Paints a rounded surface and stacks its contents in a column: a spacer widget first, then the
 * title image, so setTopSpace() moves the title by resizing the spacer.
 */
#include "ui/shared/panel.h"

#include <QPainter>
#include <QVBoxLayout>

#include "constants/app_styles.h"
#include "ui/shared/asset_image.h"
#include "ui/shared/look.h"

namespace ui {

namespace {
constexpr double panelRadius = 4.0;
}  // namespace

Panel::Panel(std::string titleImage, int topSpace, QWidget* parent)
    : QWidget(parent), column_(new QVBoxLayout(this)), space_(new QWidget(this)) {
  column_->setContentsMargins(sidePadding, 0, sidePadding, bottomPadding);
  // With no spacing from the layout, the gap above the title is exactly topSpace.
  column_->setSpacing(0);
  column_->addWidget(space_);
  column_->addWidget(new AssetImage(std::move(titleImage), this), 0, Qt::AlignLeft);
  setTopSpace(topSpace);
}

void Panel::setTopSpace(int topSpace) {
  topSpace_ = topSpace;
  space_->setFixedHeight(topSpace);
}

void Panel::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  // Leaves out the outline that the painter's default pen would draw.
  painter.setPen(Qt::NoPen);
  painter.setBrush(appColor(constants::AppColors::panel));
  painter.drawRoundedRect(QRectF(rect()), panelRadius, panelRadius);
}

}  // namespace ui
