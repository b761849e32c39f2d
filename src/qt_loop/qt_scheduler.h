#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>

#include "core/scheduler.h"

namespace qt_loop {

// The program's scheduler: Qt's event loop on the thread that owns `context` (the UI
// thread). post() is safe from any thread (a queued call on the context object);
// timers are Qt precise timers owned by the context.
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
  QPointer<QObject> context_;
  QElapsedTimer clock_;
};

}  // namespace qt_loop
