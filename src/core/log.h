#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace core {

// The developer log: one sink for the program's diagnostic lines. Lines are plain
// text; nothing here is ever shown to the user. Thread-safe.
void log(std::string_view line);

// Collects log lines instead of writing them to stderr while it lives (tests).
// Captures nest: the innermost one receives the lines.
class LogCapture {
 public:
  LogCapture();
  ~LogCapture();
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  std::vector<std::string> lines() const;
  bool contains(std::string_view line) const;  // an exact line
  std::size_t count(std::string_view line) const;
  // How many lines were captured.
  std::size_t size() const;
  void clear();

 private:
  friend void log(std::string_view line);
  void append(std::string_view line);
  LogCapture* previous_;
  std::vector<std::string> lines_;
};

}  // namespace core
