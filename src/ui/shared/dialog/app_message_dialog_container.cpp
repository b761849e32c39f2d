/*
 * Lays out a message box of fixed size once, from nested layouts, and lets its parts change in
 * place. The column holds the body (the icon beside the stacked texts) and the footer row; the
 * setters swap widgets within these layouts instead of rebuilding them. showMessageOrContent()
 * decides whether the message line shows, and arrange() whether the footer does. Replaced content
 * and buttons are hidden at once and deleted later by the event loop.
 */
#include "ui/shared/dialog/app_message_dialog_container.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include "constants/app_styles.h"
#include "ui/shared/dialog/dialog_keys.h"
#include "ui/shared/keyboard_focus.h"
#include "ui/shared/look.h"
#include "ui/shared/text_label.h"

namespace ui {

using constants::AppColors;
using constants::AppStyles;

namespace {
constexpr double boxRadius = 6.0;
constexpr int padding = 22;
constexpr int iconGap = 20;
constexpr int buttonGap = 8;
}  // namespace

AppMessageDialogContainer::AppMessageDialogContainer(std::string title, AppMessageDialogOptions options,
                                                     QWidget* parent)
    : QWidget(parent),
      icon_(options.icon),
      title_(textLabel(28, AppColors::value, QFont::Medium, this)),
      message_(textLabel(13, AppColors::value, QFont::Normal, this)),
      texts_(new QVBoxLayout),
      footer_(new QWidget(this)),
      footerRow_(new QHBoxLayout(footer_)),
      column_(new QVBoxLayout(this)) {
  setFixedSize(boxWidth, boxHeight);
  // The dialog stack's layer copies this name when the box is pushed, so it has to be set by then.
  setAccessibleName(QString::fromStdString(title));
  title_->setText(QString::fromStdString(title));
  message_->setText(QString::fromStdString(options.message));
  message_->setWordWrap(true);
  showMessageOrContent();

  auto* body = new QHBoxLayout;
  body->setContentsMargins(0, 0, 0, 0);
  body->setSpacing(iconGap);
  // Without an icon nothing is added, and the texts get the full 476 between the side paddings
  // (520 - 2 * 22).
  if (icon_ != nullptr) body->addWidget(icon_, 0, Qt::AlignVCenter);
  texts_->setContentsMargins(0, 0, 0, 0);
  texts_->setSpacing(2);
  texts_->addWidget(title_);
  texts_->addWidget(message_);
  body->addLayout(texts_, 1);

  footerRow_->setContentsMargins(0, 0, 0, 0);
  footerRow_->setSpacing(buttonGap);
  // The stretch stays the row's first item: setActions() appends after it, which keeps the buttons
  // at the right.
  footerRow_->addStretch(1);

  column_->setContentsMargins(padding, padding - 4, padding, padding - 6);
  column_->setSpacing(10);
  // The texts stand in the middle of the space above the footer (of the whole box
  // when there are no actions); a title alone does not crowd the buttons.
  column_->addStretch(1);
  column_->addLayout(body);
  column_->addStretch(1);
  column_->addWidget(footer_);

  if (options.content != nullptr) setContent(options.content);
  setActions(std::move(options.actions));
}

void AppMessageDialogContainer::setTitle(const std::string& title) {
  title_->setText(QString::fromStdString(title));
  setAccessibleName(title_->text());
}

// While content is shown the new text is stored but stays hidden, until setContent(nullptr) brings
// the message back.
void AppMessageDialogContainer::setMessage(const std::string& message) {
  message_->setText(QString::fromStdString(message));
  showMessageOrContent();
}

void AppMessageDialogContainer::setContent(QWidget* content) {
  if (content_ != nullptr) {
    content_->hide();
    content_->deleteLater();
  }
  content_ = content;
  if (content_ != nullptr) texts_->addWidget(content_);
  showMessageOrContent();
}

// An empty message takes no line, so a title alone stands in the middle of its row.
void AppMessageDialogContainer::showMessageOrContent() {
  message_->setVisible(content_ == nullptr && !message_->text().isEmpty());
}

void AppMessageDialogContainer::setActions(std::vector<DialogAction> actions) {
  // A focused button that goes leaves the focus to the nearest holder above it (the
  // dialog's layer), so the keys stay in the dialog.
  for (QPushButton* old : buttons_) {
    if (!old->hasFocus()) continue;
    // The search starts above the box itself, and runs before the buttons hide, because hiding a
    // focused widget makes Qt choose the next holder.
    for (QWidget* above = parentWidget(); above != nullptr; above = above->parentWidget()) {
      if (above->focusPolicy() == Qt::NoFocus) continue;
      above->setFocus(Qt::OtherFocusReason);
      break;
    }
  }
  for (QPushButton* old : buttons_) {
    old->hide();
    old->deleteLater();
  }
  buttons_.clear();
  for (auto& action : actions) {
    auto* button = new ElevatedButton(action.text, footer_);
    // The match is exact: "Ok" or "Close" gets no key.
    if (action.text == "OK") setDialogKey(*button, DialogKey::accept);
    if (action.text == "Cancel") setDialogKey(*button, DialogKey::reject);
    // The callback lives in the button's connection, and a replaced button outlives its click, so
    // onTap may itself call setActions(). An empty onTap is skipped, since calling it would throw.
    QObject::connect(button, &QPushButton::clicked, button, [onTap = std::move(action.onTap)] {
      if (onTap) onTap();
    });
    footerRow_->addWidget(button);
    buttons_.push_back(button);
  }
  arrange();
}

// Without actions there is no footer.
void AppMessageDialogContainer::arrange() { footer_->setVisible(!buttons_.empty()); }

QString AppMessageDialogContainer::title() const { return title_->text(); }

QString AppMessageDialogContainer::message() const { return message_->text(); }

void AppMessageDialogContainer::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(appColor(AppColors::border), 1.0));
  painter.setBrush(appColor(AppColors::panel));
  // The pen is 1 wide and centred on the path, so the inset of 0.5 keeps the whole frame inside
  // the widget: 0.5 to 519.5 across a width of 520.
  painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), boxRadius, boxRadius);
}

}  // namespace ui
