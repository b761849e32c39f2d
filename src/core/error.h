#pragma once

#include <any>
#include <chrono>
#include <string>
#include <utility>

namespace core {

// An error travelling through a stream. `message` is the text for log lines;
// `value` carries a typed payload for code that reacts to a particular kind
// (a time-out, a channel error, an application event used as an error).
struct Error {
  std::string message;
  std::any value;

  static Error text(std::string message) { return Error{std::move(message), {}}; }
  template <class E>
  static Error of(std::string message, E payload) {
    return Error{std::move(message), std::any(std::move(payload))};
  }
  // The payload when it is an E, otherwise nullptr.
  template <class E>
  const E* as() const {
    return std::any_cast<E>(&value);
  }
};

// Payload of the error a time-out step emits.
struct TimeoutError {
  std::chrono::milliseconds limit;
};

// Payload of the error `first()` emits when a stream ends without a value.
struct NoElementError {};

}  // namespace core
