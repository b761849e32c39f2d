/*
 * Works out where a key moves a selector or a dial, as plain arithmetic on the arguments with no
 * state kept.
 */
#include "ui/shared/key_step_model.h"

#include <algorithm>

namespace ui {

std::optional<int> keyStepTarget(std::optional<int> current, int count, KeyStep step) {
  if (count <= 0) return std::nullopt;
  // An index outside 0 to count - 1 is treated as no option shown: next then starts at the first
  // option, previous at the last.
  const bool shown = current && *current >= 0 && *current < count;
  int target = 0;
  switch (step) {
    case KeyStep::first:
      target = 0;
      break;
    case KeyStep::last:
      target = count - 1;
      break;
    case KeyStep::next:
      target = shown ? std::min(*current + 1, count - 1) : 0;
      break;
    case KeyStep::previous:
      target = shown ? std::max(*current - 1, 0) : count - 1;
      break;
  }
  // With 4 options, next from 3 is clamped to 3 and gives none.
  if (shown && target == *current) return std::nullopt;
  return target;
}

int dialKeyValue(int value, int min, int max, DialKey key) {
  // As a drag step: the value plus the step, clamped.
  const long page = std::max(1L, (static_cast<long>(max) - min) / 10);
  long next = value;
  switch (key) {
    case DialKey::up:
      next = static_cast<long>(value) + 1;
      break;
    case DialKey::down:
      next = static_cast<long>(value) - 1;
      break;
    case DialKey::pageUp:
      // For 0 to 127 a page is 127 / 10 = 12, so from 120 this gives 132, which the clamp below
      // brings to 127.
      next = value + page;
      break;
    case DialKey::pageDown:
      next = value - page;
      break;
    case DialKey::home:
      next = min;
      break;
    case DialKey::end:
      next = max;
      break;
  }
  return static_cast<int>(std::clamp(next, static_cast<long>(min), static_cast<long>(max)));
}

}  // namespace ui
