/*
 * Makes a plain-text QLabel and colours it through the palette's WindowText role, so a style sheet
 * colour set later on the same label takes precedence.
 */
#include "ui/shared/text_label.h"

#include <QPalette>

#include "ui/shared/look.h"

namespace ui {

QLabel* textLabel(int pixelSize, std::uint32_t argb, QFont::Weight weight, QWidget* parent, const std::string& text) {
  auto* label = new QLabel(QString::fromStdString(text), parent);
  label->setTextFormat(Qt::PlainText);
  label->setFont(appFont(pixelSize, weight));
  QPalette palette = label->palette();
  palette.setColor(QPalette::WindowText, appColor(argb));
  label->setPalette(palette);
  return label;
}

}  // namespace ui
