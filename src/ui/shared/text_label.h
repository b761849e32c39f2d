#pragma once

#include <QFont>
#include <QLabel>
#include <cstdint>
#include <string>

namespace ui {

// A label of plain text (never rich text: device names and file names show as they
// are) in the editor's font at a pixel size, colour and weight.
QLabel* textLabel(int pixelSize, std::uint32_t argb, QFont::Weight weight = QFont::Normal, QWidget* parent = nullptr,
                  const std::string& text = {});

}  // namespace ui
