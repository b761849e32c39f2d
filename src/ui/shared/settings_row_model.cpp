/*
 * Sizes a character's cell by looking it up in two fixed lists, the narrowest first. A character
 * in neither list gets the widest cell, so only narrower ones need an entry.
 */
#include "ui/shared/settings_row_model.h"

namespace ui {

namespace {
constexpr std::u32string_view superTight = U".:/ rIli";
constexpr std::u32string_view tight = U"0123456789sedanv\u00A5-";
}  // namespace

int characterCellWidth(char32_t c) {
  if (superTight.find(c) != std::u32string_view::npos) return 5;
  if (tight.find(c) != std::u32string_view::npos) return 9;
  return 10;
}

std::vector<int> characterCellWidths(std::u32string_view text) {
  std::vector<int> widths;
  widths.reserve(text.size());
  for (const char32_t c : text) widths.push_back(characterCellWidth(c));
  return widths;
}

}  // namespace ui
