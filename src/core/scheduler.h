#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <utility>

namespace core {

using Duration = std::chrono::milliseconds;
// Milliseconds on the scheduler's own clock; only differences mean anything.
using TimePoint = std::chrono::milliseconds;
using Task = std::function<void()>;

// A pending timer. Dropping or cancelling the handle stops it; cancelling a timer
// that has already fired does nothing. Handles are used on the loop's thread only.
class Timer {
 public:
  Timer() = default;
  explicit Timer(std::function<void()> cancel) : cancel_(std::move(cancel)) {}
  Timer(Timer&& other) noexcept : cancel_(std::exchange(other.cancel_, nullptr)) {}
  Timer& operator=(Timer&& other) noexcept {
    if (this != &other) {
      cancel();
      cancel_ = std::exchange(other.cancel_, nullptr);
    }
    return *this;
  }
  Timer(const Timer&) = delete;
  Timer& operator=(const Timer&) = delete;
  ~Timer() { cancel(); }

  void cancel() {
    if (auto c = std::exchange(cancel_, nullptr)) c();
  }
  // Lets the timer fire without this handle.
  void release() { cancel_ = nullptr; }

 private:
  std::function<void()> cancel_;
};

// The application's event loop as seen by everything below the UI: "now", "run this
// on a later turn" and "run this after a delay".
//
// Rules every implementation keeps:
// - post() may be called from any thread; the task runs on the loop's thread, after
//   every task posted before it (FIFO).
// - schedule() and Timer are used on the loop's thread only. A timer runs no earlier
//   than `delay` after the call; timers due at the same time run in the order they
//   were scheduled.
class Scheduler {
 public:
  virtual ~Scheduler() = default;
  virtual TimePoint now() const = 0;
  virtual void post(Task task) = 0;
  [[nodiscard]] virtual Timer schedule(Duration delay, Task task) = 0;
};

// The scheduler of the running loop. Set once by the program (or by a test's
// ScopedScheduler) before any stream is used; aborts with a message when unset.
Scheduler& scheduler();
void setScheduler(Scheduler* scheduler);

// Installs a scheduler for the lifetime of the guard (tests).
class ScopedScheduler {
 public:
  explicit ScopedScheduler(Scheduler& s);
  ~ScopedScheduler();
  ScopedScheduler(const ScopedScheduler&) = delete;
  ScopedScheduler& operator=(const ScopedScheduler&) = delete;

 private:
  Scheduler* previous_;
};

}  // namespace core
