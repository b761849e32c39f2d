#pragma once

#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "core/stream.h"

namespace core {

namespace detail {

// The listeners of a subject. The list is replaced, never changed in place, so a
// delivery in flight keeps the list it started with (a listener added after a value
// was added does not receive that value).
template <class T>
struct Listeners {
  using List = std::vector<SinkPtr<T>>;
  std::shared_ptr<const List> list = std::make_shared<const List>();
  bool closed = false;

  void add(const SinkPtr<T>& sink) {
    auto next = std::make_shared<List>(*list);
    next->push_back(sink);
    list = std::move(next);
  }
  void remove(const Sink<T>* sink) {
    auto next = std::make_shared<List>();
    next->reserve(list->size());
    for (const auto& s : *list)
      if (s.get() != sink) next->push_back(s);
    list = std::move(next);
  }
};

template <class T>
void attach(const std::shared_ptr<Listeners<T>>& listeners, const SinkPtr<T>& sink) {
  listeners->add(sink);
  std::weak_ptr<Listeners<T>> weak = listeners;
  const Sink<T>* raw = sink.get();
  sink->addTeardown([weak, raw] {
    if (auto l = weak.lock()) l->remove(raw);
  });
}

template <class T>
void deliver(const std::shared_ptr<Listeners<T>>& listeners, T value) {
  scheduler().post([list = listeners->list, value = std::move(value)] {
    for (const auto& sink : *list) sink->data(value);
  });
}

template <class T>
void deliverError(const std::shared_ptr<Listeners<T>>& listeners, Error e) {
  scheduler().post([list = listeners->list, e = std::move(e)] {
    for (const auto& sink : *list) sink->error(e);
  });
}

template <class T>
void deliverDone(const std::shared_ptr<Listeners<T>>& listeners) {
  listeners->closed = true;
  scheduler().post([list = listeners->list] {
    for (const auto& sink : *list) sink->done();
  });
}

}  // namespace detail

// A broadcast subject without replay: a listener receives only what is added after it
// started listening. Values are delivered on a later turn of the loop, in order.
template <class T>
class EventSubject {
 public:
  EventSubject() : listeners_(std::make_shared<detail::Listeners<T>>()) {}
  EventSubject(const EventSubject&) = delete;
  EventSubject& operator=(const EventSubject&) = delete;

  void add(T value) { detail::deliver(listeners_, std::move(value)); }
  void addError(Error e) { detail::deliverError(listeners_, std::move(e)); }
  // Ends the stream for every listener; later listeners get done at once.
  void close() { detail::deliverDone(listeners_); }

  // A read-only view; every view sees the same values.
  Stream<T> stream() const {
    return Stream<T>([listeners = listeners_](const SinkPtr<T>& sink) {
      if (listeners->closed) {
        scheduler().post([sink] { sink->done(); });
        return;
      }
      detail::attach(listeners, sink);
    });
  }

  bool hasListeners() const { return !listeners_->list->empty(); }

 private:
  std::shared_ptr<detail::Listeners<T>> listeners_;
};

// A read-only view of a ValueHolder: a stream that replays the current value to each
// new listener, and whose current value can be read at any time.
template <class T>
class ValueStream : public Stream<T> {
 public:
  using Reader = std::function<const T&()>;
  ValueStream(Stream<T> stream, Reader read) : Stream<T>(std::move(stream)), read_(std::move(read)) {}

  // The holder's current value (changed at once by add(), before listeners hear of it).
  const T& value() const { return read_(); }

 private:
  Reader read_;
};

// A broadcast subject that always has a current value. A new listener first receives
// the current value (on a later turn), then every later value. add() changes the
// current value at once; listeners receive it on a later turn, in order. Adding a
// value equal to the current one is delivered again.
template <class T>
class ValueHolder {
 public:
  explicit ValueHolder(T seed) : state_(std::make_shared<State>(std::move(seed))) {}
  ValueHolder(const ValueHolder&) = delete;
  ValueHolder& operator=(const ValueHolder&) = delete;

  const T& value() const { return state_->current; }
  void add(T value) {
    state_->current = value;
    detail::deliver(state_->listeners, std::move(value));
  }

  ValueStream<T> stream() const {
    Stream<T> replaying([state = state_](const SinkPtr<T>& sink) {
      scheduler().post([sink, current = state->current] { sink->data(current); });
      detail::attach(state->listeners, sink);
    });
    return ValueStream<T>(std::move(replaying), [state = state_]() -> const T& { return state->current; });
  }

  bool hasListeners() const { return !state_->listeners->list->empty(); }

 private:
  struct State {
    explicit State(T seed) : current(std::move(seed)) {}
    T current;
    std::shared_ptr<detail::Listeners<T>> listeners = std::make_shared<detail::Listeners<T>>();
  };
  std::shared_ptr<State> state_;
};

}  // namespace core
