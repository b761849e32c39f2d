#include "core/launched_runs.h"

#include <map>
#include <mutex>
#include <utility>
#include <vector>

namespace core::launched_runs {
namespace {

struct Registry {
  std::mutex mutex;  // schedulers of different tests may live on different threads
  RunId next = 1;
  std::map<const Scheduler*, std::map<RunId, std::function<void()>>> runs;
};

Registry& registry() {
  static Registry* r = new Registry;  // never destroyed: a loop may stop after static teardown began
  return *r;
}

}  // namespace

RunId add(const Scheduler& loop, std::function<void()> end) {
  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  const RunId id = r.next++;
  r.runs[&loop].emplace(id, std::move(end));
  return id;
}

void remove(const Scheduler& loop, RunId id) {
  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  auto it = r.runs.find(&loop);
  if (it == r.runs.end()) return;
  it->second.erase(id);
  if (it->second.empty()) r.runs.erase(it);
}

void endAll(const Scheduler& loop) {
  Registry& r = registry();
  // A run its ending starts is ended in the next round; a few rounds are plenty.
  for (int round = 0; round < 16; ++round) {
    std::map<RunId, std::function<void()>> ending;
    {
      std::lock_guard lock(r.mutex);
      auto it = r.runs.find(&loop);
      if (it == r.runs.end()) return;
      ending = std::move(it->second);
      r.runs.erase(it);
    }
    // Outside the lock: ending a run cancels its work, which may start or end others.
    for (auto& [id, end] : ending) end();
  }
}

std::size_t count(const Scheduler& loop) {
  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  auto it = r.runs.find(&loop);
  return it == r.runs.end() ? 0 : it->second.size();
}

}  // namespace core::launched_runs
