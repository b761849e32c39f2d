#pragma once

#include <sstream>
#include <string>
#include <vector>

#include "core/stream.h"
#include "core/virtual_scheduler.h"

namespace test_support {

using Events = std::vector<std::string>;

// Listens to streams and writes each event as "<ms>:<value>", "<ms>:error <message>" or
// "<ms>:done" into one table, so a test compares one timestamped table (values are
// written with operator<<).
class Recorder {
 public:
  explicit Recorder(const core::VirtualScheduler& s) : scheduler_(s) {}

  template <class T>
  core::Subscription record(const core::Stream<T>& stream) {
    return stream.listen([this](const T& v) { add(toText(v)); },
                         [this](const core::Error& e) { add("error " + e.message); }, [this] { add("done"); });
  }

  Events events;

 private:
  template <class T>
  static std::string toText(const T& v) {
    std::ostringstream out;
    out << v;
    return out.str();
  }
  static std::string toText(const core::Unit&) { return "unit"; }
  void add(const std::string& what) { events.push_back(std::to_string(scheduler_.now().count()) + ":" + what); }

  const core::VirtualScheduler& scheduler_;
};

// Keeps what one stream delivered as typed values: values, errors (with their payloads)
// and dones. Listens through a member pointer, so a probe stays where it was declared.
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

}  // namespace test_support
