#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace ui {

// A rule applied to every edit the user makes in a text field: given the text before and
// the text the edit would leave, it returns the text to keep. Rules run in order.
using TextInputRule = std::function<std::string(const std::string& oldText, const std::string& newText)>;

// Keeps only the digits 0-9 of an edit.
TextInputRule digitsOnly();
// At most `count` characters: an edit that makes a full field longer is refused, a longer
// paste into a shorter field is cut at `count`.
TextInputRule maxLength(std::size_t count);
std::string applyInputRules(const std::vector<TextInputRule>& rules, const std::string& oldText, std::string newText);

// The description of one dial, built by its owner on every change of what it shows.
struct AppDialConfig {
  int value = 0;
  int min = 0;    // min < max
  int max = 100;
  std::string text;  // shown in the dial's centre while not editing
  std::vector<TextInputRule> inputRules;
  std::function<void(const std::string&)> onSubmitted;  // the text when editing ends
  std::function<void(int)> onChanged;                   // the new value after a drag step
};

// How far the value arc is filled: (clamp(value, min, max) - min) / |max - min|, 0 to 1.
double calcRatio(int value, int min, int max);

// The ring: a track from 135 degrees (clockwise from the positive x axis, that is lower
// left on screen) over 270 degrees, so its gap is at the bottom; the value arc covers
// ratio x 270 degrees of it from the same start.
inline constexpr double dialStartDegrees = 135.0;
inline constexpr double dialSweepDegrees = 270.0;

// The vertical drag of one dial. Dragging up counts positive; dragPixels of movement
// cross the whole range, whatever its size (so a 0-100 dial moves one step every two
// pixels and a 10-2000 one about ten), and with Shift held `fine`ly, ten times slower.
// What is left below a whole step is kept, in steps, for the next movement, across drags.
inline constexpr double dragPixels = 200.0;
inline constexpr double fineDragPixels = 2000.0;

class DialDrag {
 public:
  // One drag update of `dy` pixels (screen y grows downwards). Returns the value to
  // report, clamped to [min, max], or none while the movement is below a whole step.
  std::optional<int> update(double dy, int value, int min, int max, bool fine = false);
  double accumulator() const { return accumulator_; }

 private:
  double accumulator_ = 0.0;
};

}  // namespace ui
