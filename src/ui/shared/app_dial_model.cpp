/*
 * Does the arithmetic and text filtering behind a dial, without any widget. Text rules are
 * closures that applyInputRules() runs one after another on an edit; lengths count UTF-8
 * characters, not bytes. DialDrag turns pixels into whole steps and holds the only state here, the
 * fraction of a step not yet reported.
 */
#include "ui/shared/app_dial_model.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace ui {

namespace {

bool isContinuationByte(char c) { return (static_cast<unsigned char>(c) & 0xC0u) == 0x80u; }

std::size_t characterCount(const std::string& s) {
  return static_cast<std::size_t>(std::count_if(s.begin(), s.end(), [](char c) { return !isContinuationByte(c); }));
}

// The first `count` characters of UTF-8 text.
std::string firstCharacters(const std::string& s, std::size_t count) {
  std::size_t seen = 0;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (isContinuationByte(s[i])) continue;
    // Cuts before the lead byte of the next character, so a multi-byte character is not split.
    if (seen == count) return s.substr(0, i);
    ++seen;
  }
  return s;
}

}  // namespace

TextInputRule digitsOnly() {
  return [](const std::string&, const std::string& newText) {
    std::string digits;
    std::copy_if(newText.begin(), newText.end(), std::back_inserter(digits), [](char c) { return c >= '0' && c <= '9'; });
    return digits;
  };
}

TextInputRule maxLength(std::size_t count) {
  return [count](const std::string& oldText, const std::string& newText) {
    if (characterCount(newText) <= count) return newText;
    if (characterCount(oldText) >= count) return oldText;
    return firstCharacters(newText, count);
  };
}

std::string applyInputRules(const std::vector<TextInputRule>& rules, const std::string& oldText, std::string newText) {
  // Each rule sees the previous rule's result but the same old text.
  for (const auto& rule : rules) newText = rule(oldText, newText);
  return newText;
}

double calcRatio(int value, int min, int max) {
  const int clamped = std::clamp(value, std::min(min, max), std::max(min, max));
  const double range = std::abs(static_cast<double>(max) - static_cast<double>(min));
  if (range == 0.0) return 0.0;
  return (static_cast<double>(clamped) - static_cast<double>(min)) / range;
}

std::optional<int> DialDrag::update(double dy, int value, int min, int max, bool fine) {
  const double range = static_cast<double>(max) - static_cast<double>(min);
  const double pixels = fine ? fineDragPixels : dragPixels;
  // On a 0 to 100 dial, dy = -3 adds 3 x 100 / 200 = 1.5: one step is reported and 0.5 stays.
  accumulator_ -= dy * range / pixels;
  if (std::abs(accumulator_) < 1.0) return std::nullopt;
  const double step = std::trunc(accumulator_);
  accumulator_ -= step;
  const double next = static_cast<double>(value) + step;
  // Clamped while still a double, so a huge step cannot overflow int.
  return static_cast<int>(std::clamp(next, static_cast<double>(min), static_cast<double>(max)));
}

}  // namespace ui
