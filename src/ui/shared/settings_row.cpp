/*
 * Builds the rows of the settings panel. The base row lays out a label picture, a control and the
 * line beneath them; the derived rows only create or receive a control of one kind and pass it
 * down. The base keeps the control as a plain QWidget, and the typed accessors cast it back to the
 * class their constructor put there. Text rows draw through CharacterCellText, whose painting and
 * size hint both come from the same list of cell widths.
 */
#include "ui/shared/settings_row.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include "constants/app_styles.h"
#include "ui/shared/app_image_button.h"
#include "ui/shared/app_image_toggle_button.h"
#include "ui/shared/app_switch.h"
#include "ui/shared/asset_image.h"
#include "ui/shared/look.h"
#include "ui/shared/settings_row_model.h"

namespace ui {

namespace {

constexpr int separatorGap = 5;
constexpr int textHeight = 28;

class Separator final : public QWidget {
 public:
  explicit Separator(QWidget* parent) : QWidget(parent) { setFixedHeight(1); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter(this).fillRect(rect(), appColor(constants::AppColors::separator));
  }
};

QFont cellFont() { return appFont(14, QFont::Medium); }

AppImageButtonOptions rowButtonOptions(std::function<void()> onTap) {
  AppImageButtonOptions options;
  options.width = SettingsRowButton::buttonWidth;
  options.height = SettingsRowButton::buttonHeight;
  options.onTap = std::move(onTap);
  return options;
}

}  // namespace

// The label and a newly made control have no parent at first. Adding the inner layout to the
// column makes this row their parent, so the row then owns and deletes them.
SettingsRow::SettingsRow(std::string labelImage, QWidget* control, QWidget* parent)
    : QWidget(parent), label_(new AssetImage(std::move(labelImage))), control_(control) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(separatorGap);
  // This stretch takes all spare height, which is what keeps the label, the control and the line
  // at the bottom of a tall row.
  column->addStretch(1);
  auto* row = new QHBoxLayout;
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  row->addWidget(label_, 0, Qt::AlignLeft | Qt::AlignBottom);
  row->addStretch(1);
  row->addWidget(control_, 0, Qt::AlignRight | Qt::AlignBottom);
  column->addLayout(row);
  column->addWidget(new Separator(this));
  // The order matters: a button's caption has to be copied into the description before the next
  // line overwrites the name with the label's text.
  if (control_->inherits("QAbstractButton")) control_->setAccessibleDescription(control_->accessibleName());
  control_->setAccessibleName(label_->accessibleName());
}

CharacterCellText::CharacterCellText(std::string text, QWidget* parent) : QWidget(parent) { setText(std::move(text)); }

void CharacterCellText::setText(std::string text) {
  text_ = std::move(text);
  characters_.clear();
  // One entry per code point, not per UTF-16 unit, so a character outside the basic plane still
  // takes a single cell.
  for (const char32_t c : QString::fromStdString(text_).toUcs4()) characters_.push_back(c);
  // A new text can have a different total width, so the layout is asked to measure again. The
  // accessibility notice comes last because it reads the value just stored.
  updateGeometry();
  update();
  notifyAccessibleValue(*this, accessibleValue());
}

// Cells touch each other and start at x = 0. For "12:30" the widths are 9, 9, 5, 9, 9, so the
// cells start at 0, 9, 18, 23 and 32, and sizeHint() reports a width of 41.
std::vector<QRect> CharacterCellText::cells() const {
  std::vector<QRect> cells;
  int x = 0;
  for (const int w : characterCellWidths(characters_)) {
    cells.emplace_back(x, 0, w, height());
    x += w;
  }
  return cells;
}

QSize CharacterCellText::sizeHint() const {
  int width = 0;
  for (const int w : characterCellWidths(characters_)) width += w;
  return {width, textHeight};
}

void CharacterCellText::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setFont(cellFont());
  painter.setPen(appColor(constants::AppColors::value));
  const auto boxes = cells();
  for (std::size_t i = 0; i < boxes.size(); ++i)
    painter.drawText(boxes[i], Qt::AlignCenter, QString::fromUcs4(&characters_[i], 1));
}

SettingsRowText::SettingsRowText(std::string labelImage, std::string text, QWidget* parent)
    : SettingsRowText(std::move(labelImage), new CharacterCellText(std::move(text)), parent) {}

// The public constructor delegates here so that one CharacterCellText pointer reaches both the
// base row, as its control, and text_.
SettingsRowText::SettingsRowText(std::string labelImage, CharacterCellText* text, QWidget* parent)
    : SettingsRow(std::move(labelImage), text, parent), text_(text) {}

void SettingsRowText::setText(std::string text) { text_->setText(std::move(text)); }

SettingsRowToggleButton::SettingsRowToggleButton(std::vector<std::string> images, std::string labelImage,
                                                 std::function<void(int)> onChanged, int selectedIndex,
                                                 QWidget* parent)
    : SettingsRow(std::move(labelImage),
                  new AppImageToggleButton(std::move(images), selectorWidth, selectedIndex, std::move(onChanged)),
                  parent) {}

// The cast relies on the constructor, the only place where this row's control is set.
AppImageToggleButton* SettingsRowToggleButton::toggle() const {
  return static_cast<AppImageToggleButton*>(control());
}

SettingsRowSwitch::SettingsRowSwitch(std::string labelImage, AppSwitch* control, QWidget* parent)
    : SettingsRow(std::move(labelImage), control, parent) {}

AppSwitch* SettingsRowSwitch::appSwitch() const { return static_cast<AppSwitch*>(control()); }

SettingsRowButton::SettingsRowButton(std::string buttonImage, std::string labelImage, std::function<void()> onTap,
                                     QWidget* parent)
    : SettingsRow(std::move(labelImage),
                  new AppImageButton(std::move(buttonImage), rowButtonOptions(std::move(onTap))),
                  parent) {}

AppImageButton* SettingsRowButton::button() const { return static_cast<AppImageButton*>(control()); }

}  // namespace ui
