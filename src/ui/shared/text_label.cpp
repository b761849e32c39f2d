/*
 * Builds text labels in the embedded font with their colour set through the palette.
 * ElidedTextLabel keeps the whole text beside the shown one and derives the shown text from it on
 * each new text and each resize.
 */
#include "ui/shared/text_label.h"

#include <algorithm>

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

ElidedTextLabel::ElidedTextLabel(int pixelSize, std::uint32_t argb, QWidget* parent) : QLabel(parent) {
  setTextFormat(Qt::PlainText);
  setFont(appFont(pixelSize, QFont::Normal));
  QPalette palette = this->palette();
  palette.setColor(QPalette::WindowText, appColor(argb));
  setPalette(palette);
  // The size hint follows the text already cut, so the layout must ignore it, or a shortened label
  // could not widen again.
  setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
}

void ElidedTextLabel::setWholeText(const QString& text) {
  whole_ = text;
  setToolTip(text);
  setAccessibleName(text);
  elide();
}

QSize ElidedTextLabel::minimumSizeHint() const { return {0, QLabel::minimumSizeHint().height()}; }

void ElidedTextLabel::resizeEvent(QResizeEvent* event) {
  QLabel::resizeEvent(event);
  // Cutting starts from whole_, so a wider label regains its lost characters.
  elide();
}

void ElidedTextLabel::elide() { setText(fontMetrics().elidedText(whole_, Qt::ElideRight, std::max(0, width()))); }

}  // namespace ui
