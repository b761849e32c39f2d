#pragma once

#include <optional>

namespace ui {

// The keys that move a selector (a segmented selector, a drop-down) from its option.
enum class KeyStep { previous, next, first, last };

// The option a key moves a selector of `count` options to from `current` (none: no
// option is shown, as for a value the device sent outside the options). None when the
// key leaves the selector where it is: already at that end, or no options. It never
// wraps, so holding a key down stops at the end instead of sending every option again.
std::optional<int> keyStepTarget(std::optional<int> current, int count, KeyStep step);

// The value a key moves a dial to: one unit per arrow key, a tenth of the range (at least
// one) per page key, the ends with Home and End. Clamped to [min, max], as a drag step is:
// at an end the key reports that end again.
enum class DialKey { up, down, pageUp, pageDown, home, end };
int dialKeyValue(int value, int min, int max, DialKey key);

}  // namespace ui
