#pragma once

// One row of the table scripts/bench prints: what a benchmark measured for the editor,
// the reference measured in the same run, their ratio and what we aim for. The script
// takes every line of a program's output that starts with kRowPrefix; the rest of the
// output is the figures behind the row.

#include <cmath>
#include <cstdio>
#include <string>

namespace bench {

inline constexpr const char* kRowPrefix = "table-row: ";

// "1.23×", "45.6×", "789×"; "∞" for a reference of nothing (the script reads the number
// before "×").
inline std::string ratioText(double ratio) {
  if (!std::isfinite(ratio)) return "∞";
  char text[32];
  const char* format = ratio < 10 ? "%.2f×" : ratio < 100 ? "%.1f×" : "%.0f×";
  std::snprintf(text, sizeof text, format, ratio);
  return text;
}

// A figure with its unit, printf-style ("%.1f ms").
template <class... Args>
std::string figure(const char* format, Args... args) {
  char text[128];
  std::snprintf(text, sizeof text, format, args...);
  return text;
}

inline void printRow(const std::string& name, const std::string& editor, const std::string& reference, double ratio,
                     const std::string& aim) {
  std::printf("%s%s | %s | %s | %s | %s\n", kRowPrefix, name.c_str(), editor.c_str(), reference.c_str(),
              ratioText(ratio).c_str(), aim.c_str());
  std::fflush(stdout);
}

}  // namespace bench
