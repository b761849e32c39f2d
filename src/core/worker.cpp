/*
 * Runs queued jobs in order, either on a dedicated thread that sleeps until woken or in tasks
 * posted to the loop. A job leaves the queue before it runs. It gets the stopping flag by
 * reference, so it can see a change midway.
 */
#include "core/worker.h"

namespace core {

ThreadWorker::ThreadWorker() : thread_([this] { loop(); }) {}

ThreadWorker::~ThreadWorker() {
  std::deque<Job> dropped;
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    dropped.swap(jobs_);
  }
  wake_.notify_all();
  thread_.join();
  // The jobs that never ran go here, on the loop's thread that gave them.
}

void ThreadWorker::run(Job job) {
  {
    std::lock_guard lock(mutex_);
    if (stopping_) return;
    jobs_.push_back(std::move(job));
  }
  wake_.notify_one();
}

void ThreadWorker::loop() {
  for (;;) {
    Job job;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
      if (stopping_) return;
      job = std::move(jobs_.front());
      jobs_.pop_front();
    }
    // Called without the lock, so run() can queue more jobs meanwhile.
    job(stopping_);
  }
}

void InlineWorker::run(Job job) {
  waiting_.push_back(std::move(job));
  if (held_) return;
  // If release() has emptied the queue by then, this task does nothing.
  scheduler().post([this] { runNext(); });
}

bool InlineWorker::runNext() {
  if (waiting_.empty()) return false;
  Job job = std::move(waiting_.front());
  waiting_.pop_front();
  ++ran_;
  job(stopping_);
  return true;
}

void InlineWorker::release() {
  held_ = false;
  while (runNext()) {
  }
}

}  // namespace core
