#pragma once

// Blocking work away from the loop: reading and converting a sound file, copying it to
// the device's card, asking the computer's disk service. The work itself is a plain
// function that runs to its end; the loop hears of it through a stream.
//
// Threads: a Worker runs its jobs one after another on a thread of its own (ThreadWorker)
// or, in tests, on the loop's thread in posted tasks (InlineWorker), so a test on virtual
// time sees the same order of events as the program. A job touches nothing of the loop's:
// it reads what it was given and reports through its JobControl, whose calls are safe on
// any thread.

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>

#include "core/scheduler.h"
#include "core/stream.h"

namespace core {

// What a running job sees of whoever started it. Any thread.
class JobControl {
 public:
  virtual ~JobControl() = default;
  // True once nobody wants the result any more (the listener left, the program ends):
  // the job should stop soon and undo what it left half done.
  virtual bool cancelled() const = 0;
  // How far the job has come, 0 to 1. Cheap to call often: the loop hears the latest
  // value once per turn at most.
  virtual void progress(double fraction) = 0;
};

// Runs jobs one after another, in the order given, away from the loop. `stopping` turns
// true when the worker itself goes (the program ends); a job should then stop soon.
class Worker {
 public:
  using Job = std::function<void(const std::atomic<bool>& stopping)>;
  virtual ~Worker() = default;
  // Loop thread only.
  virtual void run(Job job) = 0;
};

// One thread of its own. Going (on the loop's thread), it drops the jobs that have not
// started, tells the running one to stop and waits for it.
class ThreadWorker final : public Worker {
 public:
  ThreadWorker();
  ~ThreadWorker() override;
  ThreadWorker(const ThreadWorker&) = delete;
  ThreadWorker& operator=(const ThreadWorker&) = delete;

  void run(Job job) override;

 private:
  void loop();

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<Job> jobs_;
  std::atomic<bool> stopping_{false};
  std::thread thread_;  // last: started once the rest exists
};

// For tests: runs each job on the loop's thread, in a task posted when it was given (so
// on a later turn, as a thread's result would come). Held, it keeps the jobs until the
// test lets them run, so a test can act while a job is "under way".
class InlineWorker final : public Worker {
 public:
  void run(Job job) override;

  // From now on jobs wait for runNext() / release().
  void hold() { held_ = true; }
  // Runs the oldest waiting job now; false when none waits.
  bool runNext();
  // Runs every waiting job and stops holding.
  void release();
  std::size_t waiting() const { return waiting_.size(); }
  // How many jobs have run.
  int ran() const { return ran_; }

 private:
  bool held_ = false;
  std::deque<Job> waiting_;
  std::atomic<bool> stopping_{false};
  int ran_ = 0;
};

// What a job tells the loop: its progress, then its result.
template <class T>
struct JobEvent {
  std::optional<double> progress;  // 0 to 1
  std::optional<T> result;         // the last event
};

namespace detail {

template <class T>
class JobState final : public JobControl {
 public:
  JobState(Scheduler& loop, SinkPtr<JobEvent<T>> sink, const std::atomic<bool>* stopping)
      : loop_(loop), sink_(std::move(sink)), stopping_(stopping) {}

  void attach(const std::atomic<bool>& stopping) { stopping_ = &stopping; }
  bool cancelled() const override {
    return cancelled_.load() || (stopping_ != nullptr && stopping_->load());
  }
  void cancel() { cancelled_ = true; }

  void progress(double fraction) override {
    {
      std::lock_guard lock(mutex_);
      latest_ = fraction;
    }
    if (progressPending_.exchange(true)) return;
    // `self` keeps the state (and the sink) alive until the task has run.
    loop_.post([self = self_.lock()] {
      if (!self) return;
      self->progressPending_ = false;
      double value = 0;
      {
        std::lock_guard lock(self->mutex_);
        value = self->latest_;
      }
      self->sink_->data(JobEvent<T>{value, std::nullopt});
    });
  }

  // Posts the result; `self` is the job's last own reference, given up here so that the
  // state (and the listener's sink) goes on the loop's thread.
  static void finish(std::shared_ptr<JobState> self, T result) {
    Scheduler& loop = self->loop_;
    loop.post([self = std::move(self), result = std::move(result)]() mutable {
      self->sink_->data(JobEvent<T>{std::nullopt, std::move(result)});
      self->sink_->done();
    });
  }

  std::weak_ptr<JobState> self_;

 private:
  Scheduler& loop_;
  SinkPtr<JobEvent<T>> sink_;
  const std::atomic<bool>* stopping_;
  std::atomic<bool> cancelled_{false};
  std::atomic<bool> progressPending_{false};
  std::mutex mutex_;
  double latest_ = 0;
};

}  // namespace detail

// A lazy stream: listened to, runs `job` on `worker` and delivers its progress (the
// latest value once per turn at most) and then its result, then done. Cancelling the
// listening tells the job (JobControl::cancelled); it still runs to its end, and its
// result is dropped. `job` runs on the worker's thread: it must capture only what it
// owns.
template <class T>
Stream<JobEvent<T>> runJob(Worker& worker, std::function<T(JobControl&)> job) {
  return Stream<JobEvent<T>>([&worker, job = std::move(job)](const SinkPtr<JobEvent<T>>& sink) {
    auto state = std::make_shared<detail::JobState<T>>(scheduler(), sink, nullptr);
    state->self_ = state;
    sink->addTeardown([weak = std::weak_ptr<detail::JobState<T>>(state)] {
      if (auto s = weak.lock()) s->cancel();
    });
    worker.run([state = std::move(state), job](const std::atomic<bool>& stopping) mutable {
      state->attach(stopping);
      T result = job(*state);
      detail::JobState<T>::finish(std::move(state), std::move(result));
    });
  });
}

// The result of a job's events alone (its progress dropped).
template <class T>
Stream<T> jobResult(const Stream<JobEvent<T>>& events) {
  return events.filterMap([](const JobEvent<T>& e) { return e.result; });
}

}  // namespace core
