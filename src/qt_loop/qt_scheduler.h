#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

#include "core/scheduler.h"

namespace qt_loop {

// The program's scheduler: Qt's event loop on the thread that owns `context` (the UI
// thread). post() is safe from any thread; timers are Qt precise timers owned by the
// context.
//
// Posted tasks wait in a queue of our own, and one queued call on the context object
// runs them in order: a message from the device passes through a dozen posted steps,
// and a Qt event for each (allocated, queued under Qt's lock, dispatched) cost more
// than the steps. While tasks run, one more queued call is kept waiting in Qt's queue,
// so that a task that runs an event loop of its own (a modal dialog) still has the
// tasks after it run by that loop, in order. A call runs at most kBatch tasks before
// it lets Qt's other events (input, paint, timers) through.
//
// Timers wait in a queue of our own too, ordered by when they are due, behind one Qt
// precise timer set for the earliest: every request to the device starts a time limit
// and nearly always cancels it, and a QTimer object for each (created, registered with
// the event dispatcher, deleted later) cost more than the request. Timers still
// waiting when the scheduler goes never run.
class QtScheduler final : public core::Scheduler {
 public:
  explicit QtScheduler(QObject* context);
  // Work launched on this loop and still in flight ends with it.
  ~QtScheduler() override;
  QtScheduler(const QtScheduler&) = delete;
  QtScheduler& operator=(const QtScheduler&) = delete;

  core::TimePoint now() const override;
  void post(core::Task task) override;
  [[nodiscard]] core::Timer schedule(core::Duration delay, core::Task task) override;

 private:
  static constexpr int kBatch = 256;
  // The state shared with the queued calls, which may outlive the scheduler.
  struct Queue {
    std::mutex mutex;
    std::deque<core::Task> tasks;
    bool callWaiting = false;  // a queued call to run() is in Qt's queue
    QPointer<QObject> context;
  };
  // Puts a queued call to run() in Qt's queue unless one is waiting or the context is
  // gone. Under the queue's lock.
  static void requestRunLocked(const std::shared_ptr<Queue>& queue);
  static void run(const std::weak_ptr<Queue>& queue);

  // The timers, shared with their handles and the Qt timer's slot. Loop thread only.
  struct Timers {
    QElapsedTimer clock;
    // Due time and order of scheduling → task.
    std::map<std::pair<core::TimePoint, std::uint64_t>, core::Task> waiting;
    std::uint64_t scheduled = 0;
    QTimer* wake = nullptr;  // a child of the context; deleted later when the scheduler goes
    std::optional<core::TimePoint> wakeAt;
  };
  // Sets the Qt timer for the earliest timer waiting, unless it wakes earlier already.
  static void arm(Timers& timers);
  static void runDue(const std::weak_ptr<Timers>& timers);

  std::shared_ptr<Queue> queue_ = std::make_shared<Queue>();
  std::shared_ptr<Timers> timers_ = std::make_shared<Timers>();
};

}  // namespace qt_loop
