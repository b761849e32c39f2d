#include "qt_loop/qt_scheduler.h"

#include <QMetaObject>
#include <QTimer>

#include <algorithm>
#include <utility>

#include "core/launched_runs.h"

namespace qt_loop {

QtScheduler::QtScheduler(QObject* context) {
  queue_->context = context;
  timers_->clock.start();
  timers_->wake = new QTimer(context);
  timers_->wake->setSingleShot(true);
  timers_->wake->setTimerType(Qt::PreciseTimer);
  QObject::connect(timers_->wake, &QTimer::timeout, timers_->wake,
                   [weak = std::weak_ptr<Timers>(timers_)] { runDue(weak); });
}

QtScheduler::~QtScheduler() {
  core::launched_runs::endAll(*this);
  // The scheduler may go inside one of its timers' tasks, that is inside the Qt timer's
  // own signal: the Qt timer is only ever deleted later.
  if (QTimer* wake = std::exchange(timers_->wake, nullptr)) {
    wake->stop();
    wake->deleteLater();
  }
  timers_->waiting.clear();
}

core::TimePoint QtScheduler::now() const { return core::TimePoint{timers_->clock.elapsed()}; }

void QtScheduler::post(core::Task task) {
  std::lock_guard lock(queue_->mutex);
  queue_->tasks.push_back(std::move(task));
  requestRunLocked(queue_);
}

void QtScheduler::requestRunLocked(const std::shared_ptr<Queue>& queue) {
  QObject* target = queue->context.data();
  if (queue->callWaiting || target == nullptr) return;
  queue->callWaiting = QMetaObject::invokeMethod(
      target, [weak = std::weak_ptr<Queue>(queue)] { run(weak); }, Qt::QueuedConnection);
}

void QtScheduler::run(const std::weak_ptr<Queue>& weak) {
  const std::shared_ptr<Queue> queue = weak.lock();
  if (!queue) return;
  {
    std::lock_guard lock(queue->mutex);
    queue->callWaiting = false;
  }
  for (int ran = 0; ran < kBatch; ++ran) {
    core::Task task;
    {
      std::lock_guard lock(queue->mutex);
      if (queue->tasks.empty()) return;
      task = std::move(queue->tasks.front());
      queue->tasks.pop_front();
      // The tasks after this one must not depend on this call coming back: it may run
      // an event loop of its own.
      if (!queue->tasks.empty()) requestRunLocked(queue);
    }
    task();
  }
  std::lock_guard lock(queue->mutex);
  if (!queue->tasks.empty()) requestRunLocked(queue);
}

core::Timer QtScheduler::schedule(core::Duration delay, core::Task task) {
  Timers& timers = *timers_;
  const core::TimePoint due = now() + std::max(core::Duration{0}, delay);
  const auto key = std::make_pair(due, timers.scheduled++);
  timers.waiting.emplace(key, std::move(task));
  arm(timers);
  // A cancelled timer leaves the Qt timer set: waking for nothing once costs less than
  // setting it again at every request.
  return core::Timer([weak = std::weak_ptr<Timers>(timers_), key] {
    if (const auto held = weak.lock()) held->waiting.erase(key);
  });
}

void QtScheduler::arm(Timers& timers) {
  if (timers.wake == nullptr || timers.waiting.empty()) return;
  const core::TimePoint earliest = timers.waiting.begin()->first.first;
  if (timers.wakeAt && *timers.wakeAt <= earliest && timers.wake->isActive()) return;
  const core::TimePoint now{timers.clock.elapsed()};
  timers.wakeAt = earliest;
  timers.wake->start(static_cast<int>(std::max<core::Duration::rep>(0, (earliest - now).count())));
}

void QtScheduler::runDue(const std::weak_ptr<Timers>& weak) {
  for (;;) {
    const std::shared_ptr<Timers> timers = weak.lock();
    if (!timers) return;
    timers->wakeAt.reset();
    const auto first = timers->waiting.begin();
    if (first == timers->waiting.end()) return;
    if (first->first.first > core::TimePoint{timers->clock.elapsed()}) {
      arm(*timers);
      return;
    }
    // The task may schedule and cancel timers, or end the scheduler.
    const core::Task task = std::move(first->second);
    timers->waiting.erase(first);
    task();
  }
}

}  // namespace qt_loop
