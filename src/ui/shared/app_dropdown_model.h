#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace ui {

// One entry of a drop-down: its text and the value it stands for.
template <class T>
struct AppDropdownMenuItem {
  std::string label;
  T value;
  friend bool operator==(const AppDropdownMenuItem&, const AppDropdownMenuItem&) = default;
};

// The first entry whose value equals `value`; none when no entry does (or there is no value).
template <class T>
std::optional<std::size_t> matchingEntry(const std::vector<AppDropdownMenuItem<T>>& items,
                                         const std::optional<T>& value) {
  if (!value) return std::nullopt;
  for (std::size_t i = 0; i < items.size(); ++i)
    if (items[i].value == *value) return i;
  return std::nullopt;
}

// What the closed drop-down shows: the matching entry's label, else the hint.
template <class T>
std::string faceText(const std::vector<AppDropdownMenuItem<T>>& items, const std::optional<T>& value,
                     const std::string& hint) {
  const auto match = matchingEntry(items, value);
  return match ? items[*match].label : hint;
}

}  // namespace ui
