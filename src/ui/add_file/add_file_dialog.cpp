/*
 * Draws one add-file run from the AddFileView it is handed and passes button presses back through
 * a callback. present() stores the view in shown_, refreshes title, text and bar, lets fitText()
 * set the size, and sets new buttons only when they differ from the last ones. A view equal to the
 * one in shown_ changes nothing.
 */
#include "ui/add_file/add_file_dialog.h"

#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>

#include "constants/app_styles.h"
#include "ui/shared/look.h"
#include "ui/shared/text_label.h"

namespace ui {

using constants::AppColors;

class AddFileDialog::Bar final : public QWidget {
 public:
  explicit Bar(QWidget* parent) : QWidget(parent) { setFixedSize(barWidth, barHeight); }
  void setFraction(double fraction) {
    fraction_ = std::clamp(fraction, 0.0, 1.0);
    update();
  }
  double fraction() const { return fraction_; }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Inset by half a pixel so the 1-pixel outline falls on whole pixels and is not cut off at the
    // widget's edge.
    const QRectF frame = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(QPen(appColor(AppColors::label), 1));
    painter.setBrush(appColor(AppColors::panel));
    painter.drawRoundedRect(frame, 3, 3);
    if (fraction_ > 0) {
      painter.setPen(Qt::NoPen);
      painter.setBrush(appColor(AppColors::accent));
      // The fill keeps 2 pixels clear of each edge: at 360 wide and a fraction of 0.5 it is (360 -
      // 4) * 0.5 = 178 pixels wide.
      painter.drawRoundedRect(QRectF(2, 2, (width() - 4) * fraction_, height() - 4), 2, 2);
    }
  }

 private:
  double fraction_ = 0;
};

AddFileDialog::AddFileDialog(std::function<void(AddFileButton)> onPress, QWidget* parent)
    : AppMessageDialogContainer("", {}, parent), onPress_(std::move(onPress)) {
  auto* content = new QWidget;
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(0, 4, 0, 0);
  column->setSpacing(8);
  text_ = textLabel(13, AppColors::value, QFont::Normal, content);
  text_->setWordWrap(true);
  text_->setFixedWidth(barWidth + 40);
  column->addWidget(text_);
  bar_ = new Bar(content);
  column->addWidget(bar_);
  setContent(content);
}

QWidget* AddFileDialog::bar() const { return bar_; }

// A message box holds the title and two lines of text (or one and the bar); a result
// with what to do takes more, and the box grows down by the lines beyond those.
void AddFileDialog::fitText() {
  // Asks whether the bar shows once the dialog does, as isVisible() would be false until then. A
  // shown bar adds its 12 pixels and the column's spacing of 8.
  const int lines = text_->heightForWidth(text_->width()) + (bar_->isVisibleTo(this) ? barHeight + 8 : 0);
  const int room = 2 * text_->fontMetrics().lineSpacing() + 4;
  setFixedSize(boxWidth, boxHeight + std::max(0, lines - room));
}

std::optional<double> AddFileDialog::barFraction() const {
  if (bar_->isHidden()) return std::nullopt;
  return bar_->fraction();
}

void AddFileDialog::present(const AddFileView& view) {
  if (shown_ && *shown_ == view) return;
  // Has to be worked out before shown_ takes the new view, or the view would be compared with
  // itself.
  const bool sameButtons = shown_ && shown_->buttons == view.buttons && shown_->cancelEnabled == view.cancelEnabled;
  shown_ = view;
  setTitle(view.title);
  text_->setText(QString::fromStdString(view.text));
  bar_->setVisible(view.fraction.has_value());
  if (view.fraction) bar_->setFraction(*view.fraction);
  fitText();
  if (sameButtons) return;
  std::vector<DialogAction> actions;
  for (const AddFileButton button : view.buttons) {
    actions.push_back(DialogAction{[this, button] {
                                     if (onPress_) onPress_(button);
                                   },
                                   buttonText(button)});
  }
  setActions(std::move(actions));
  const auto buttons = actionButtons();
  // Pairs the widgets with view.buttons by position, so it relies on actionButtons() keeping the
  // order given to setActions().
  for (std::size_t i = 0; i < buttons.size() && i < view.buttons.size(); ++i) {
    if (view.buttons[i] == AddFileButton::cancel) buttons[i]->setEnabled(view.cancelEnabled);
  }
}

}  // namespace ui
