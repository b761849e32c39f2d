/*
 * Draws a push button entirely by itself, with sizes and colours from one shared style record,
 * while QPushButton still handles clicks, keys and the pressed state. Size hint and painting use
 * the same font and padding, so a caption fits the width the hint asks for.
 */
#include "ui/shared/elevated_button.h"

#include <QPainter>
#include <algorithm>
#include <cstdint>

#include "constants/app_styles.h"
#include "ui/shared/keyboard_focus.h"
#include "ui/shared/look.h"

namespace ui {

using constants::AppColors;
using constants::AppStyles;

ElevatedButton::ElevatedButton(const std::string& text, QWidget* parent)
    : QPushButton(QString::fromStdString(text), parent) {
  const auto& style = AppStyles::elevatedButton;
  setFocusPolicy(Qt::TabFocus);
  setAttribute(Qt::WA_Hover);
  setCursor(Qt::PointingHandCursor);
  setFont(appFont(style.captionSize, QFont::Medium));
  setMinimumSize(style.minWidth, style.minHeight);
}

QSize ElevatedButton::sizeHint() const {
  const auto& style = AppStyles::elevatedButton;
  // The wider of minimum and padded caption wins: with a padding of 16 and a minimum of 88, a
  // caption 70 wide gives 102, one 30 wide gives 88.
  const int textWidth = fontMetrics().horizontalAdvance(text()) + 2 * style.padding;
  return {std::max(style.minWidth, textWidth), style.minHeight};
}

void ElevatedButton::paintEvent(QPaintEvent*) {
  const auto& style = AppStyles::elevatedButton;
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  // Pressed is tested first, because a button held down by the mouse is usually hovered too.
  const std::uint32_t face = isDown() ? style.facePressed : underMouse() ? style.faceHover : style.face;
  painter.setBrush(appColor(face));
  painter.drawRoundedRect(QRectF(rect()), style.cornerRadius, style.cornerRadius);
  // A disabled button keeps its face and dims its caption, as the other disabled texts.
  painter.setPen(appColor(isEnabled() ? style.caption : AppColors::unlit));
  painter.setFont(font());
  painter.drawText(rect().adjusted(style.padding, 0, -style.padding, 0), Qt::AlignCenter, text());
  if (showsFocus(*this)) paintFocusRing(painter, QRectF(rect()), style.cornerRadius);
}

}  // namespace ui
