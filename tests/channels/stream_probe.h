#pragma once

#include <vector>

#include "core/stream.h"

namespace channels::testing {

// Keeps what a stream delivered: values, errors (with their payloads) and dones.
// Listens through a member pointer, so a probe stays where it was declared.
template <class T>
struct StreamProbe {
  StreamProbe() = default;
  StreamProbe(const StreamProbe&) = delete;
  StreamProbe& operator=(const StreamProbe&) = delete;

  core::Subscription listen(const core::Stream<T>& stream) {
    return stream.listen([this](const T& v) { values.push_back(v); },
                         [this](const core::Error& e) { errors.push_back(e); }, [this] { ++done; });
  }

  std::vector<T> values;
  std::vector<core::Error> errors;
  int done = 0;
};

}  // namespace channels::testing
