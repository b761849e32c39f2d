/*
 * Lays out the sound pad panel and ties its widgets to one SoundPadPanelState. The stretch and the
 * footer stay for the panel's life, while the parts that depend on the model sit under body_,
 * which buildRows() deletes and makes again. The user's clock source choice goes to the state, and
 * the toggle follows the state's stream in return. The state must outlive body_, because widgets
 * there call into it.
 */
#include "ui/sound_pad/sound_pad.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>
#include <algorithm>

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
constexpr int footerGap = 32;
constexpr int clockSourceLabelGap = 10;
constexpr int logoWidth = 139;
constexpr int logoHeight = 20;
}  // namespace

SoundPad::SoundPad(SoundPadServices services, bool isMax, int topSpace, QWidget* parent)
    : Panel(std::string(AppImages::soundPadLabel), topSpace, parent),
      state_(std::make_unique<SoundPadPanelState>(services)),
      isMax_(isMax),
      footer_(textLabel(12, AppColors::value, QFont::Normal, this)) {
  // The rows go below the title (index 2).
  column()->addStretch(1);
  auto* footerRow = new QHBoxLayout;
  footerRow->setContentsMargins(0, 0, 0, 0);
  footerRow->setSpacing(0);
  footerRow->addStretch(1);
  footerRow->addWidget(footer_, 0, Qt::AlignBottom);
  footerRow->addSpacing(footerGap);
  logo_ = new AssetImage(std::string(AppImages::haldenLogo), QSize(logoWidth, logoHeight), this);
  footerRow->addWidget(logo_, 0, Qt::AlignBottom);
  column()->addLayout(footerRow);
  footer_->hide();
  buildRows();
}

// The rows go before the state: a pad held down lets go through the state.
SoundPad::~SoundPad() {
  // Qt would delete this child only in the QWidget base destructor, after the member state_ is
  // already gone.
  delete body_;
  body_ = nullptr;
}

void SoundPad::setModel(bool isMax, int topSpace) {
  setTopSpace(topSpace);
  if (isMax == isMax_) return;
  isMax_ = isMax;
  buildRows();
}

void SoundPad::setFooterText(const std::string& text) {
  footer_->setText(QString::fromStdString(text));
  footer_->setVisible(!text.empty());
}

void SoundPad::setOnAddFile(SoundPadRow::AddFile onAddFile) {
  onAddFile_ = std::move(onAddFile);
}

QRect SoundPad::freeArea() const {
  // QRect::bottom() is the last line inside the rectangle, hence the 1: with a body ending at 599
  // the area starts at 600, and a logo at 640 leaves a height of 40. A logo above that start gives
  // 0, not a negative height.
  const int top = body_->geometry().bottom() + 1;
  return {0, top, width(), std::max(0, logo_->y() - top)};
}

void SoundPad::buildRows() {
  // Takes the old rows and toggle with it, so the pointer to the toggle is cleared next. On the
  // first call body_ is null and the delete does nothing.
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
    auto* label = new AssetImage(std::string(AppImages::midiClockSourceLabel), body_);
    source->addWidget(label, 0, Qt::AlignVCenter);
    source->addSpacing(clockSourceLabelGap);
    clockSource_ = new AppImageToggleButton(clockSourceImages(), clockSourceWidth, state_->midiClockSource().value(),
                                            [state = state_.get()](int index) { state->chooseMidiClockSource(index); },
                                            body_);
    clockSource_->setAccessibleName(label->accessibleName());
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
    // A stretch before each row and one after the last split the spare height into five equal
    // parts: four rows of 80 would leave 438 - 320 = 118, about 23 for each gap.
    rows->addStretch(1);
    rows_[static_cast<std::size_t>(pad)] = new SoundPadRow(
        *state_, pad, isMax_,
        [this](int chosen, std::optional<std::string> file) {
          // Read at the time of the call, so a handler set after the rows were built is used too.
          if (onAddFile_) onAddFile_(chosen, std::move(file));
        },
        rowsArea);
    rows->addWidget(rows_[static_cast<std::size_t>(pad)]);
  }
  rows->addStretch(1);
  body->addWidget(rowsArea);
  column()->insertWidget(2, body_);
}

}  // namespace ui
