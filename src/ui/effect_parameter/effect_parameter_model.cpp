/*
 * Maps the flat list of effect values to dials, and typed text back to a value a parameter
 * accepts. The static table supplies names and ranges for both directions: effectDial copies a
 * range out of it, and that range is what a caller hands to submittedValue for clamping.
 */
#include "ui/effect_parameter/effect_parameter_model.h"

#include <algorithm>
#include <charconv>
#include <system_error>

namespace ui {

const std::array<EffectType, 5>& effectTypes() {
  static const std::array<EffectType, 5> types{{
      {"Hall", {{{"DECAY", 0, 100}, {"TONE", 0, 100}}}},
      {"Room", {{{"DECAY", 0, 100}, {"TONE", 0, 100}}}},
      {"Spring", {{{"DWELL", 0, 100}, {"TONE", 0, 100}}}},
      {"Delay", {{{"TIME", 10, 2000}, {"FEEDBACK", 0, 100}}}},
      {"Echo", {{{"TIME", 10, 2000}, {"REPEAT", 0, 100}}}},
  }};
  return types;
}

std::size_t digitCount(int max) { return std::to_string(max).size(); }

EffectDial effectDial(const providers::EfxParams& values, int position) {
  const auto index = static_cast<std::size_t>(position);
  // Position 7 is effect 3 (Delay), parameter 1: FEEDBACK, 0 to 100. A negative position turns
  // into a huge index, so at() throws.
  const EffectParam& param = effectTypes().at(index / 2).params.at(index % 2);
  const int value = values.at(index);
  return {position, param.name, value, param.min, param.max, std::to_string(value), digitCount(param.max)};
}

int submittedValue(const std::string& text, int shown, int min, int max) {
  const char* begin = text.data();
  const char* end = begin + text.size();
  // "+5" reads as 5 and "-5" as -5 (then clamped); "+-5" is no number.
  if (begin != end && *begin == '+') {
    ++begin;
    if (begin != end && *begin == '-') return shown;
  }
  long long number = 0;
  const auto [stop, error] = std::from_chars(begin, end, number);
  if (begin == end || stop != end) return shown;
  // On overflow from_chars leaves number at 0, so the sign alone picks the end of the range.
  if (error == std::errc::result_out_of_range) return (begin[0] == '-') ? min : max;
  if (error != std::errc()) return shown;
  return static_cast<int>(std::clamp<long long>(number, min, max));
}

}  // namespace ui
