#pragma once

#include <QFont>
#include <QLabel>
#include <cstdint>
#include <string>

#include "constants/app_styles.h"
#include "ui/shared/look.h"

namespace ui {

// A line of dialog text: size 13, plain, white unless told otherwise.
inline QLabel* dialogText(const std::string& text, QWidget* parent = nullptr,
                          std::uint32_t colour = constants::AppColors::value, QFont::Weight weight = QFont::Normal) {
  auto* label = new QLabel(QString::fromStdString(text), parent);
  label->setTextFormat(Qt::PlainText);
  label->setFont(appFont(13, weight));
  QPalette palette = label->palette();
  palette.setColor(QPalette::WindowText, appColor(colour));
  label->setPalette(palette);
  return label;
}

}  // namespace ui
