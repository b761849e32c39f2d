#pragma once

#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace core {

// The shared state of one listening: whether it is still open, and what must be
// released when it closes (upstream subscriptions, timers). Single-threaded: used on
// the loop's thread only.
class SubscriptionState {
 public:
  SubscriptionState() = default;
  SubscriptionState(const SubscriptionState&) = delete;
  SubscriptionState& operator=(const SubscriptionState&) = delete;
  virtual ~SubscriptionState() { runTeardowns(); }

  bool closed() const { return closed_; }

  // Stops delivery at once and releases everything registered with addTeardown().
  // Safe to call from inside a delivery of this very subscription, and more than once.
  void cancel() {
    if (closed_) return;
    closed_ = true;
    runTeardowns();
  }

  // Registers work to run when the subscription closes; runs it at once when already closed.
  void addTeardown(std::function<void()> teardown) {
    if (closed_) {
      teardown();
      return;
    }
    teardowns_.push_back(std::move(teardown));
  }

 protected:
  void runTeardowns() {
    auto teardowns = std::move(teardowns_);
    teardowns_.clear();
    for (auto& t : teardowns) t();
  }
  void markClosed() { closed_ = true; }

 private:
  bool closed_ = false;
  std::vector<std::function<void()>> teardowns_;
};

// The listener's handle. Dropping it, or calling cancel(), cancels the listening and
// all work under it (pending timers, inner requests). detach() lets the work run to
// its end with nobody holding a handle.
class [[nodiscard]] Subscription {
 public:
  Subscription() = default;
  explicit Subscription(std::shared_ptr<SubscriptionState> state) : state_(std::move(state)) {}
  Subscription(Subscription&&) noexcept = default;
  Subscription& operator=(Subscription&& other) noexcept {
    if (this != &other) {
      cancel();
      state_ = std::move(other.state_);
    }
    return *this;
  }
  Subscription(const Subscription&) = delete;
  Subscription& operator=(const Subscription&) = delete;
  ~Subscription() { cancel(); }

  void cancel() {
    if (auto s = std::exchange(state_, nullptr)) s->cancel();
  }
  void detach() { state_.reset(); }
  // True while the stream may still deliver to this listener.
  bool active() const { return state_ && !state_->closed(); }

 private:
  std::shared_ptr<SubscriptionState> state_;
};

// Subscriptions kept for the life of an owner (a service keeps its constructor's
// subscriptions here; they end with it). The ones whose stream has ended are dropped
// when the next one comes, so a bag that keeps one-shot requests does not grow.
class SubscriptionBag {
 public:
  void add(Subscription s) {
    std::erase_if(items_, [](const Subscription& item) { return !item.active(); });
    items_.push_back(std::move(s));
  }
  void clear() { items_.clear(); }

 private:
  std::vector<Subscription> items_;
};

}  // namespace core
