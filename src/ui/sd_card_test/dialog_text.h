#pragma once

#include <QFont>
#include <QLabel>
#include <cstdint>
#include <string>

#include "constants/app_styles.h"
#include "ui/shared/text_label.h"

namespace ui {

// A line of dialog text: size 13, plain, white unless told otherwise.
inline QLabel* dialogText(const std::string& text, QWidget* parent = nullptr,
                          std::uint32_t colour = constants::AppColors::value, QFont::Weight weight = QFont::Normal) {
  return textLabel(13, colour, weight, parent, text);
}

}  // namespace ui
