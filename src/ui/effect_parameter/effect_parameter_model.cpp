/*
 * Turns the effect parameter table and the service's flat value list into what a dial shows, and
 * typed text into the value to send. effectTypes() groups the table's rows in pairs once and keeps
 * the result, which the lookups by position then read. clampedText() parses through
 * submittedValue(), so the notice and the value sent agree.
 */
#include "ui/effect_parameter/effect_parameter_model.h"

#include <algorithm>
#include <charconv>
#include <limits>
#include <system_error>

#include "models/parameter/setting_table.h"

namespace ui {

const std::array<EffectType, 5>& effectTypes() {
  // The effect parameter table's rows, two to an effect.
  static const std::array<EffectType, 5> types = [] {
    std::array<EffectType, 5> made{};
    const auto& table = parameter::efxParamTable();
    for (std::size_t i = 0; i < table.size(); ++i) {
      const parameter::EfxParamDefinition& row = table[i];
      made[i / 2].typeName = std::string(row.effect);
      // Row 7 lands in effect 3, parameter 1, matching position 2 × 3 + 1. There is room for ten
      // rows, and the index is not checked.
      made[i / 2].params[i % 2] = {std::string(row.parameter), row.min, row.max, std::string(row.unit)};
    }
    return made;
  }();
  return types;
}

std::size_t digitCount(int max) { return std::to_string(max).size(); }

namespace {

const EffectParam& paramAt(int position) {
  const auto index = static_cast<std::size_t>(position);
  return effectTypes().at(index / 2).params.at(index % 2);
}

std::string withUnit(const std::string& number, const EffectParam& param) {
  return param.unit.empty() ? number : number + " " + param.unit;
}

}  // namespace

EffectDial effectDial(const providers::EfxParams& values, int position) {
  const EffectParam& param = paramAt(position);
  const int value = values.at(static_cast<std::size_t>(position));
  return {position,
          param.name,
          value,
          param.min,
          param.max,
          std::to_string(value),
          digitCount(param.max),
          withUnit(std::to_string(param.min) + "\u2013" + std::to_string(param.max), param)};
}

std::string clampedText(int position, const std::string& text) {
  const EffectParam& param = paramAt(position);
  // Told only for a number out of range: submittedValue() then gives an end.
  const int below = param.min - 1;
  // For a range of 10 to 2000, below is 9: no clamped number can equal it, so getting it back
  // means the text was no number.
  const int set = submittedValue(text, below, param.min, param.max);
  if (set == below) return {};
  // Parsed again over the whole int range, 9999 stays 9999 and differs from 2000, while 500 gives
  // 500 both times and no notice.
  const int asTyped = submittedValue(text, below, std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
  if (asTyped == set) return {};
  const auto type = static_cast<std::size_t>(position) / 2;
  return effectTypes().at(type).typeName + " " + param.name + " goes from " + std::to_string(param.min) + " to " +
         withUnit(std::to_string(param.max), param) + ": " + text + " was set to " + std::to_string(set) + ".";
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
  // Tested before the overflow error: from_chars moves stop past all the digits even when the
  // number is too large, so trailing characters reject the text whatever its size.
  if (begin == end || stop != end) return shown;
  if (error == std::errc::result_out_of_range) return (begin[0] == '-') ? min : max;
  if (error != std::errc()) return shown;
  return static_cast<int>(std::clamp<long long>(number, min, max));
}

}  // namespace ui
