/*
 * Keeps pending tasks in a map ordered by due time, then id, so its first entry runs next; a
 * second map from id to due time lets cancel() rebuild that key.
 */
#include "sim/device/timeline.h"

#include <algorithm>

namespace sim {

Timeline::TimerId Timeline::after(Millis delay, Task task) {
  const TimerId id = nextId_++;
  const Millis due = now_ + std::max<Millis>(delay, 0);
  tasks_.emplace(std::make_pair(due, id), std::move(task));
  dueById_.emplace(id, due);
  return id;
}

void Timeline::cancel(TimerId id) {
  const auto found = dueById_.find(id);
  if (found == dueById_.end()) return;
  tasks_.erase(std::make_pair(found->second, id));
  dueById_.erase(found);
}

void Timeline::advance(Millis ms) {
  const Millis target = now_ + std::max<Millis>(ms, 0);
  while (!tasks_.empty() && tasks_.begin()->first.first <= target) {
    auto first = tasks_.begin();
    now_ = std::max(now_, first->first.first);
    // The task leaves both maps before it runs, so it can schedule or cancel timers without
    // upsetting this loop.
    Task task = std::move(first->second);
    dueById_.erase(first->first.second);
    tasks_.erase(first);
    task();
  }
  now_ = target;
}

std::optional<Millis> Timeline::nextDue() const {
  if (tasks_.empty()) return std::nullopt;
  return tasks_.begin()->first.first;
}

}  // namespace sim
