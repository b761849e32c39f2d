#pragma once

#include <sstream>
#include <string>
#include <vector>

#include "core/stream.h"
#include "core/virtual_scheduler.h"

namespace core::testing {

// Listens to a stream and writes each event as "<ms>:<value>", "<ms>:error <message>"
// or "<ms>:done", so a test compares one timestamped table.
class Recorder {
 public:
  explicit Recorder(const VirtualScheduler& s) : scheduler_(s) {}

  template <class T>
  Subscription record(const Stream<T>& stream) {
    return stream.listen([this](const T& v) { add(toText(v)); },
                         [this](const Error& e) { add("error " + e.message); }, [this] { add("done"); });
  }

  std::vector<std::string> events;

 private:
  template <class T>
  static std::string toText(const T& v) {
    std::ostringstream out;
    out << v;
    return out.str();
  }
  static std::string toText(const Unit&) { return "unit"; }
  void add(const std::string& what) { events.push_back(std::to_string(scheduler_.now().count()) + ":" + what); }

  const VirtualScheduler& scheduler_;
};

using Events = std::vector<std::string>;

}  // namespace core::testing
