#include "ui/main/main_content.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include "constants/app_images.h"
#include "constants/app_styles.h"
#include "ui/main/main_state.h"
#include "ui/shared/asset_image.h"
#include "ui/shared/look.h"
#include "ui/shared/text_label.h"

namespace ui {

using constants::AppColors;
using constants::AppImages;

namespace {
constexpr int sidePadding = 16;
constexpr int bottomPadding = 12;
constexpr int panelGap = 8;
constexpr double panelRadius = 4.0;
}  // namespace

PanelPlaceholder::PanelPlaceholder(std::string titleImage, const QString& note, QWidget* parent)
    : QWidget(parent), space_(new QWidget(this)), footer_(textLabel(12, AppColors::value, QFont::Normal, this)) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(sidePadding, 0, sidePadding, bottomPadding);
  column->setSpacing(0);
  column->addWidget(space_);
  column->addWidget(new AssetImage(std::move(titleImage), this), 0, Qt::AlignLeft);
  column->addStretch(1);
  QLabel* noteLabel = textLabel(14, AppColors::unlit, QFont::Normal, this);
  noteLabel->setText(note);
  noteLabel->setAlignment(Qt::AlignCenter);
  column->addWidget(noteLabel, 0, Qt::AlignHCenter);
  column->addStretch(1);
  column->addWidget(footer_, 0, Qt::AlignRight);
  // The footer's line is kept while it is empty, so the notes of both panels stand at
  // the same height whether or not a device version is shown.
  footer_->setFixedHeight(footer_->fontMetrics().height());
  QSizePolicy keepLine = footer_->sizePolicy();
  keepLine.setRetainSizeWhenHidden(true);
  footer_->setSizePolicy(keepLine);
  footer_->hide();
  setTopSpace(panelTopSpace(midi::DeviceType::mirel));
}

void PanelPlaceholder::setTopSpace(int topSpace) {
  topSpace_ = topSpace;
  space_->setFixedHeight(topSpace);
}

void PanelPlaceholder::setFooterText(const std::string& footerText) {
  footer_->setText(QString::fromStdString(footerText));
  footer_->setVisible(!footerText.empty());
}

void PanelPlaceholder::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(appColor(AppColors::panel));
  painter.drawRoundedRect(QRectF(rect()), panelRadius, panelRadius);
}

MainContent::MainContent(QWidget* parent)
    : QWidget(parent),
      settings_(new PanelPlaceholder(std::string(AppImages::settingsLabel),
                                     QStringLiteral("Placeholder: the settings panel is not built yet."), this)),
      soundPad_(new PanelPlaceholder(std::string(AppImages::soundPadLabel),
                                     QStringLiteral("Placeholder: the sound pad panel is not built yet."), this)) {
  settings_->setFixedWidth(settingsWidth);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(panelGap, 0, panelGap, panelGap);
  row->setSpacing(panelGap);
  row->addWidget(settings_);
  row->addWidget(soundPad_, 1);
}

void MainContent::present(const MainView& view) {
  settings_->setTopSpace(view.panelTopSpace);
  soundPad_->setTopSpace(view.panelTopSpace);
  soundPad_->setFooterText(view.deviceVersionText);
}

}  // namespace ui
