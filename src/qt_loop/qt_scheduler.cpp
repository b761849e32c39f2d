#include "qt_loop/qt_scheduler.h"

#include <QMetaObject>
#include <QTimer>

#include <functional>
#include <utility>

#include "core/launched_runs.h"

namespace qt_loop {

QtScheduler::QtScheduler(QObject* context) : context_(context) { clock_.start(); }

QtScheduler::~QtScheduler() { core::launched_runs::endAll(*this); }

core::TimePoint QtScheduler::now() const { return core::TimePoint{clock_.elapsed()}; }

namespace {

// Queues a call to `run` on the context's thread; false when the context is gone.
bool queueCall(const QPointer<QObject>& context, std::function<void()> run) {
  QObject* target = context.data();
  if (target == nullptr) return false;
  return QMetaObject::invokeMethod(target, std::move(run), Qt::QueuedConnection);
}

}  // namespace

void QtScheduler::post(core::Task task) {
  std::lock_guard lock(queue_->mutex);
  queue_->tasks.push_back(std::move(task));
  requestRunLocked(*queue_);
}

void QtScheduler::requestRunLocked(Queue& queue) {
  if (queue.callWaiting) return;
  const std::weak_ptr<Queue> weak = queue_;
  queue.callWaiting = queueCall(context_, [weak, context = context_] { run(weak, context); });
}

void QtScheduler::run(const std::weak_ptr<Queue>& weak, const QPointer<QObject>& context) {
  const std::shared_ptr<Queue> queue = weak.lock();
  if (!queue) return;
  std::function<void()> again = [weak, context] { run(weak, context); };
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
      if (!queue->tasks.empty() && !queue->callWaiting) queue->callWaiting = queueCall(context, again);
    }
    task();
  }
  std::lock_guard lock(queue->mutex);
  if (!queue->tasks.empty() && !queue->callWaiting) queue->callWaiting = queueCall(context, again);
}

core::Timer QtScheduler::schedule(core::Duration delay, core::Task task) {
  auto* timer = new QTimer(context_.data());
  timer->setSingleShot(true);
  timer->setTimerType(Qt::PreciseTimer);
  QObject::connect(timer, &QTimer::timeout, timer, [timer, task = std::move(task)] {
    // The timer may be cancelled by its own task, so it is only ever deleted later.
    timer->deleteLater();
    task();
  });
  timer->start(static_cast<int>(std::max<core::Duration::rep>(0, delay.count())));
  QPointer<QTimer> guard(timer);
  return core::Timer([guard] {
    if (guard) {
      guard->stop();
      guard->deleteLater();
    }
  });
}

}  // namespace qt_loop
