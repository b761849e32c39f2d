#include "ui/sound_pad/sound_pad.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include "constants/app_images.h"
#include "constants/app_styles.h"
#include "ui/shared/app_image_toggle_button.h"
#include "ui/shared/asset_image.h"
#include "ui/shared/look.h"
#include "ui/shared/text_label.h"
#include "ui/shared/widget_subscription.h"
#include "ui/sound_pad/sound_pad_row.h"

namespace ui {

using constants::AppColors;
using constants::AppImages;

namespace {
constexpr int sidePadding = 16;
constexpr int bottomPadding = 12;
constexpr int footerGap = 32;
constexpr int clockSourceLabelGap = 10;
constexpr int logoWidth = 139;
constexpr int logoHeight = 20;
constexpr double panelRadius = 4.0;
}  // namespace

SoundPad::SoundPad(SoundPadServices services, bool isMax, int topSpace, QWidget* parent)
    : QWidget(parent),
      state_(std::make_unique<SoundPadPanelState>(services)),
      isMax_(isMax),
      space_(new QWidget(this)),
      column_(new QVBoxLayout(this)),
      footer_(textLabel(12, AppColors::value, QFont::Normal, this)) {
  column_->setContentsMargins(sidePadding, 0, sidePadding, bottomPadding);
  column_->setSpacing(0);
  column_->addWidget(space_);
  column_->addWidget(new AssetImage(std::string(AppImages::soundPadLabel), this), 0, Qt::AlignLeft);
  // The rows go here (index 2).
  column_->addStretch(1);
  auto* footerRow = new QHBoxLayout;
  footerRow->setContentsMargins(0, 0, 0, 0);
  footerRow->setSpacing(0);
  footerRow->addStretch(1);
  footerRow->addWidget(footer_, 0, Qt::AlignBottom);
  footerRow->addSpacing(footerGap);
  footerRow->addWidget(new AssetImage(std::string(AppImages::haldenLogo), QSize(logoWidth, logoHeight), this), 0,
                       Qt::AlignBottom);
  column_->addLayout(footerRow);
  footer_->hide();
  topSpace_ = topSpace;
  space_->setFixedHeight(topSpace);
  buildRows();
}

// The rows go before the state: a pad held down lets go through the state.
SoundPad::~SoundPad() {
  delete body_;
  body_ = nullptr;
}

void SoundPad::setModel(bool isMax, int topSpace) {
  topSpace_ = topSpace;
  space_->setFixedHeight(topSpace);
  if (isMax == isMax_) return;
  isMax_ = isMax;
  buildRows();
}

void SoundPad::setFooterText(const std::string& text) {
  footer_->setText(QString::fromStdString(text));
  footer_->setVisible(!text.empty());
}

void SoundPad::buildRows() {
  delete body_;
  clockSource_ = nullptr;
  body_ = new QWidget(this);
  auto* body = new QVBoxLayout(body_);
  body->setContentsMargins(0, 0, 0, 0);
  body->setSpacing(0);
  if (isMax_) {
    auto* source = new QHBoxLayout;
    source->setContentsMargins(0, 0, 0, 0);
    source->setSpacing(0);
    source->addStretch(1);
    source->addWidget(new AssetImage(std::string(AppImages::midiClockSourceLabel), body_), 0, Qt::AlignVCenter);
    source->addSpacing(clockSourceLabelGap);
    clockSource_ = new AppImageToggleButton(clockSourceImages(), clockSourceWidth, state_->midiClockSource().value(),
                                            [state = state_.get()](int index) { state->chooseMidiClockSource(index); },
                                            body_);
    source->addWidget(clockSource_, 0, Qt::AlignVCenter);
    body->addLayout(source);
    listen(clockSource_, state_->midiClockSource(), "Listening to the MIDI clock source",
           [toggle = clockSource_](int index) { toggle->setSelectedIndex(index); });
  }
  auto* rowsArea = new QWidget(body_);
  rowsArea->setFixedHeight(rowsHeight);
  auto* rows = new QVBoxLayout(rowsArea);
  rows->setContentsMargins(0, 0, 0, 0);
  rows->setSpacing(0);
  for (int pad = 0; pad < soundPadCount; ++pad) {
    rows->addStretch(1);
    rows_[static_cast<std::size_t>(pad)] = new SoundPadRow(*state_, pad, isMax_, rowsArea);
    rows->addWidget(rows_[static_cast<std::size_t>(pad)]);
  }
  rows->addStretch(1);
  body->addWidget(rowsArea);
  column_->insertWidget(2, body_);
}

void SoundPad::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(appColor(AppColors::panel));
  painter.drawRoundedRect(QRectF(rect()), panelRadius, panelRadius);
}

}  // namespace ui
