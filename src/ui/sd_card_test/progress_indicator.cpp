/*
 * Draws an SD card test's progress as a framed bar, a write load row and a line of text, stacked
 * at the left. setProgress() turns a report into a pixel width for the bar and two load texts,
 * using the model's functions, while setText() changes only the bottom line. Both are meant to be
 * called again with each new report, so nothing here remembers more than the last width.
 */
#include "ui/sd_card_test/progress_indicator.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include "constants/app_styles.h"
#include "ui/sd_card_test/dialog_text.h"
#include "ui/sd_card_test/sd_card_test_model.h"
#include "ui/shared/look.h"

namespace ui {

using constants::AppColors;

class ProgressIndicator::Bar final : public QWidget {
 public:
  explicit Bar(QWidget* parent) : QWidget(parent) { setFixedSize(progressBarWidth, barHeight); }

  void setFill(int width) {
    fill_ = width;
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    // The fill goes first so that the frame is drawn over its edges; at width 0 nothing is filled.
    painter.fillRect(QRect(0, 0, fill_, height()), appColor(AppColors::progress));
    painter.setPen(QPen(appColor(AppColors::value), 1.0));
    painter.setBrush(Qt::NoBrush);
    // Moved in by half a pixel, the 1-wide pen covers whole pixels: 300 wide, the frame runs from
    // 0.5 to 299.5 and its right edge is not cut off.
    painter.drawRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
  }

 private:
  int fill_ = 0;
};

ProgressIndicator::ProgressIndicator(QWidget* parent)
    : QWidget(parent),
      bar_(new Bar(this)),
      loadRow_(new QWidget(this)),
      average_(dialogText("", loadRow_)),
      max_(dialogText("", loadRow_)),
      text_(dialogText("", this)) {
  // The indicator is 300 wide; the widget itself takes the dialog's text column, so the
  // icon stays where the question steps have it.
  loadRow_->setFixedWidth(progressBarWidth);
  auto* row = new QHBoxLayout(loadRow_);
  row->setContentsMargins(0, 0, 0, 0);
  row->addWidget(average_);
  row->addStretch(1);
  row->addWidget(max_);
  loadRow_->hide();

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  column->addWidget(bar_, 0, Qt::AlignLeft);
  column->addSpacing(gap);
  column->addWidget(loadRow_, 0, Qt::AlignLeft);
  column->addSpacing(gap);
  column->addWidget(text_, 0, Qt::AlignLeft);
}

void ProgressIndicator::setProgress(const providers::SdCardTestProgress& progress) {
  fillWidth_ = progressFillWidth(progress.value);
  bar_->setFill(fillWidth_);
  const auto load = loadTexts(progress);
  if (load) {
    average_->setText(QString::fromStdString(load->average));
    max_->setText(QString::fromStdString(load->max));
  }
  // A report lacking either value hides the row again; the labels keep their old texts unseen.
  loadRow_->setVisible(load.has_value());
}

void ProgressIndicator::setText(const std::string& text) { text_->setText(QString::fromStdString(text)); }

}  // namespace ui
