#pragma once

#include <array>
#include <cstddef>
#include <string>

#include "providers/device/parameter/efx_param_service.h"

namespace ui {

// What the effect parameter dialog shows, derived without Qt.

struct EffectParam {
  std::string name;  // under its dial
  int min;
  int max;
  std::string unit;  // "ms" for a time, empty for a plain amount
};

struct EffectType {
  std::string typeName;
  std::array<EffectParam, 2> params;
};

// The device's five effects in effect number order (Hall, Room, Spring, Delay, Echo),
// each with its two parameters and their ranges. The value of parameter p of effect e
// lies at position 2 × e + p of the service's list.
const std::array<EffectType, 5>& effectTypes();

// The dialog shows the first three effects in its left column, the other two at the
// top of the right one.
inline constexpr std::size_t leftColumnEffects = 3;

inline constexpr int effectPosition(std::size_t effect, std::size_t param) {
  return static_cast<int>(2 * effect + param);
}

// How many digits the decimal text of `max` has: the most a dial takes when typing.
std::size_t digitCount(int max);

// One dial as it is shown: the value at its position, its range and its text.
struct EffectDial {
  int position = 0;
  std::string name;
  int value = 0;  // as the device has it, also outside the range
  int min = 0;
  int max = 0;
  std::string text;           // the value in decimal
  std::size_t maxDigits = 0;  // typing takes at most these many digits
  std::string rangeText;      // under the name: "0–100", "10–2000 ms"
  friend bool operator==(const EffectDial&, const EffectDial&) = default;
};

// The dial of `position` (0 to 9) for the list `values`.
EffectDial effectDial(const providers::EfxParams& values, int position);

// What typed text sets: the decimal number clamped to min..max, or `shown` (the value
// the dial shows) when the text is not a number, such as an empty field.
int submittedValue(const std::string& text, int shown, int min, int max);

// What the dialog says when typed text was a number outside the dial's range and was
// set to the nearest end ("Delay TIME goes from 10 to 2000 ms: 9999 was set to 2000.");
// empty when the text was in range or no number.
std::string clampedText(int position, const std::string& text);

}  // namespace ui
