#include "midi_connection/native/port_thread.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <utility>

namespace midi_connection {

struct PortThread::Shared {
  std::mutex mutex;
  std::condition_variable changed;
  // Guarded by `mutex`.
  std::deque<Work> waiting;
  bool finishing = false;
  bool ended = false;
  PlatformPost toPlatform;  // cleared by finish(): nothing reaches the platform thread after it

  // Platform thread only: started there, destroyed by finish().
  std::unique_ptr<WatchTimer> platformTimer;

  // Port thread only.
  std::unique_ptr<MidiDeviceManager> manager;
  std::function<void()> tick;  // the device watch's, once started
  std::atomic<bool> tickWaiting{false};

  // Any thread. Work that comes once finish() has begun is destroyed here, unrun.
  void add(Work work) {
    {
      std::lock_guard lock(mutex);
      if (finishing) return;
      waiting.push_back(std::move(work));
    }
    changed.notify_all();
  }

  // Any thread; under the lock, so that finish() returns only once no post is under way.
  void postToPlatform(std::function<void()> task) {
    std::lock_guard lock(mutex);
    if (toPlatform) toPlatform(std::move(task));
  }

  // Platform thread (the platform timer's tick).
  static void relayTick(const std::shared_ptr<Shared>& shared) {
    if (shared->tickWaiting.exchange(true)) return;
    shared->add([weak = std::weak_ptr(shared)](MidiDeviceManager&) {
      const std::shared_ptr<Shared> self = weak.lock();
      if (!self) return;
      self->tickWaiting = false;
      if (self->tick) self->tick();
    });
  }
};

// The manager's watch timer: ticks relayed from the platform timer, tasks posted to the
// port thread. Lives in the manager, on the port thread.
class PortThread::RelayedTimer final : public WatchTimer {
 public:
  explicit RelayedTimer(std::weak_ptr<Shared> shared) : shared_(std::move(shared)) {}
  // Port thread (the manager going): no tick and no task of this timer runs afterwards.
  ~RelayedTimer() override {
    *alive_ = false;
    if (const std::shared_ptr<Shared> shared = shared_.lock()) shared->tick = nullptr;
  }

  // Port thread.
  void start(std::chrono::milliseconds period, std::function<void()> tick) override {
    const std::shared_ptr<Shared> shared = shared_.lock();
    if (!shared) return;
    shared->tick = [alive = alive_, tick = std::move(tick)] {
      if (*alive) tick();
    };
    shared->postToPlatform([weak = shared_, period] {
      const std::shared_ptr<Shared> self = weak.lock();
      if (!self || !self->platformTimer) return;
      self->platformTimer->start(period, [weak] {
        if (const std::shared_ptr<Shared> running = weak.lock()) Shared::relayTick(running);
      });
    });
  }

  // Any thread (the system's news).
  void post(std::function<void()> task) override {
    const std::shared_ptr<Shared> shared = shared_.lock();
    if (!shared) return;
    shared->add([alive = alive_, task = std::move(task)](MidiDeviceManager&) {
      if (*alive) task();
    });
  }

 private:
  std::weak_ptr<Shared> shared_;
  // Read and written on the port thread only.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

PortThread::PortThread(std::unique_ptr<MidiBackend> backend, std::unique_ptr<WatchTimer> platformTimer,
                       PlatformPost toPlatform)
    : shared_(std::make_shared<Shared>()) {
  shared_->toPlatform = std::move(toPlatform);
  shared_->platformTimer = std::move(platformTimer);
  shared_->manager = std::make_unique<MidiDeviceManager>(std::move(backend), std::make_unique<RelayedTimer>(shared_));
  thread_ = std::thread(&PortThread::loop, shared_);
}

PortThread::~PortThread() {
  if (!finished_) finish();
}

void PortThread::run(Work work) { shared_->add(std::move(work)); }

void PortThread::loop(const std::shared_ptr<Shared>& shared) {
  for (;;) {
    Work work;
    {
      std::unique_lock lock(shared->mutex);
      shared->changed.wait(lock, [&] { return shared->finishing || !shared->waiting.empty(); });
      if (shared->finishing) break;
      work = std::move(shared->waiting.front());
      shared->waiting.pop_front();
    }
    // Nothing leaves the thread; work that fails leaves what it answers unanswered, and
    // an unanswered call is answered when the plug-in lets go of it.
    try {
      work(*shared->manager);
    } catch (...) {
    }
  }
  // The ports close here, however long the system takes.
  shared->manager.reset();
  {
    std::lock_guard lock(shared->mutex);
    shared->ended = true;
  }
  shared->changed.notify_all();
}

bool PortThread::finish(std::chrono::milliseconds patience) {
  if (std::exchange(finished_, true)) return ended_;
  std::deque<Work> dropped;
  {
    std::lock_guard lock(shared_->mutex);
    shared_->finishing = true;
    dropped.swap(shared_->waiting);
    shared_->toPlatform = nullptr;
  }
  shared_->changed.notify_all();
  dropped.clear();
  shared_->platformTimer.reset();
  {
    std::unique_lock lock(shared_->mutex);
    ended_ = shared_->changed.wait_for(lock, patience, [&] { return shared_->ended; });
  }
  if (ended_) {
    thread_.join();
  } else {
    thread_.detach();
  }
  return ended_;
}

}  // namespace midi_connection
