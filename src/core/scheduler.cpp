/*
 * Holds an unowned pointer to the current scheduler, which must outlive its installation.
 */
#include "core/scheduler.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace core {
namespace {
std::atomic<Scheduler*> current{nullptr};
}

Scheduler& scheduler() {
  // Pairs with the release store in setScheduler(), so a thread seeing the pointer also sees the
  // constructed scheduler.
  Scheduler* s = current.load(std::memory_order_acquire);
  if (s == nullptr) {
    std::fputs("core::scheduler() used before a scheduler was installed\n", stderr);
    std::abort();
  }
  return *s;
}

void setScheduler(Scheduler* s) { current.store(s, std::memory_order_release); }

ScopedScheduler::ScopedScheduler(Scheduler& s) : previous_(current.load()) { setScheduler(&s); }
ScopedScheduler::~ScopedScheduler() { setScheduler(previous_); }

}  // namespace core
