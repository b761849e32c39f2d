#pragma once

// For a test whose fault would hold up the thread it runs on for good (a loop waiting
// on a MIDI system the test has stalled, and which only the test would let go on):
// runs `rescue` on a thread of its own once `patience` has passed, unless disarmed
// first, so the test ends and says what happened instead of hanging.
//
//   test_support::Watchdog watchdog(std::chrono::seconds(10), [&] { server->resume(); });
//   …                                  // what must not wait for the server
//   EXPECT_FALSE(watchdog.fired()) << "the loop waited for the stalled server";
//   watchdog.disarm();

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <utility>

namespace test_support {

class Watchdog {
 public:
  Watchdog(std::chrono::milliseconds patience, std::function<void()> rescue)
      : thread_([this, patience, rescue = std::move(rescue)] {
          std::unique_lock lock(mutex_);
          if (woken_.wait_for(lock, patience, [this] { return disarmed_; })) return;
          fired_ = true;
          lock.unlock();
          rescue();
        }) {}
  // Disarms it and waits for its thread (and a rescue under way).
  ~Watchdog() {
    disarm();
    thread_.join();
  }
  Watchdog(const Watchdog&) = delete;
  Watchdog& operator=(const Watchdog&) = delete;

  // From now on it never fires. Any thread.
  void disarm() {
    {
      std::lock_guard lock(mutex_);
      disarmed_ = true;
    }
    woken_.notify_all();
  }
  // Whether the rescue ran (or is running).
  bool fired() const { return fired_.load(); }

 private:
  std::mutex mutex_;
  std::condition_variable woken_;
  bool disarmed_ = false;
  std::atomic<bool> fired_{false};
  std::thread thread_;  // last: it uses the members above
};

}  // namespace test_support
