#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.h"

namespace core {

// The developer log: one sink for the program's diagnostic lines. Lines are plain
// text; nothing here is ever shown to the user. Thread-safe.
void log(std::string_view line);

// The error handler of work whose failure is only worth a log line: each error writes
// "<what> failed: <message>". `what` names the work ("Receiving pad states",
// "Switching the file transfer mode").
//
//   subscriptions_.add(stream.listen(onValue, core::logFailure("Receiving pad states")));
std::function<void(const Error&)> logFailure(std::string what);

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

// The error handler of work whose failure is only worth a log line: each error writes
// "<what> failed: <message>". `what` names the work ("Receiving pad states",
// "Switching the file transfer mode").
//
//   subscriptions_.add(stream.listen(onValue, core::logFailure("Receiving pad states")));
std::function<void(const Error&)> logFailure(std::string what);
  void append(std::string_view line);
  LogCapture* previous_;
  std::vector<std::string> lines_;
};

}  // namespace core
