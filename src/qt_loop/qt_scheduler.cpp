#include "qt_loop/qt_scheduler.h"

#include <QMetaObject>
#include <QTimer>

#include "core/launched_runs.h"

namespace qt_loop {

QtScheduler::QtScheduler(QObject* context) : context_(context) { clock_.start(); }

QtScheduler::~QtScheduler() { core::launched_runs::endAll(*this); }

core::TimePoint QtScheduler::now() const { return core::TimePoint{clock_.elapsed()}; }

void QtScheduler::post(core::Task task) {
  // Queued calls to one object from one thread are delivered in the order they were made.
  QMetaObject::invokeMethod(context_.data(), std::move(task), Qt::QueuedConnection);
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
