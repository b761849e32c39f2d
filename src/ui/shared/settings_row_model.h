#pragma once

#include <string_view>
#include <vector>

namespace ui {

// The width of the cell one character of a settings row's text is centred in, so digits
// do not shift when a value changes: 5 for ". : / space r I l i", 9 for digits and
// "s e d a n v ¥ -", 10 for any other character (case sensitive).
int characterCellWidth(char32_t c);

// The cells of a text, one per character, left to right.
std::vector<int> characterCellWidths(std::u32string_view text);

}  // namespace ui
