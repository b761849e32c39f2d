#pragma once

// Reactive streams for the application's single event loop.
//
// Semantics (every service relies on them):
// - A Stream<T> is a recipe. listen() starts it and returns a Subscription; dropping
//   or cancelling the Subscription stops it and all work under it (timers, inner
//   streams). Each listen() of a lazy stream runs its work again (retry re-sends).
// - A stream delivers values, errors and at most one done. Errors do not end a stream;
//   done does. Nothing is delivered after done or after cancel.
// - Sources never deliver inside listen(): subjects, just/fail/fromAsync and timers
//   deliver on a later turn of the loop, in the order the values were added.
//   Operators pass events on synchronously.
// - Everything runs on the loop's thread (core::scheduler()).
//
// Operators:
//   map, filter, filterMap, tap, tapError, mapError  plain per-value steps
//   distinct      drops a value equal to the one before it
//   pairwise      (previous, current) for every value after the first
//   startWith(v)  v first (on a later turn), then the stream's own values
//   first()       the first value then done; an error before it is passed on, then done;
//                 a done before any value becomes an error (NoElementError), then done
//   switchMap(f)  each value starts f(value); a newer value cancels the inner stream
//                 still under way; done when the outer and the last inner are done
//   debounce(d)   passes only the last value of a burst, d after it (flushed on done)
//   delay(d)      every value d later, in order
//   concatMap(f)  each value starts f(value) after the inner stream before it is done
//                 (values wait in order); flat: a chain of any length uses no stack
//   timeout(d)    when no event has come d after listening, cancels the stream, emits
//                 an error (TimeoutError) and done; d <= 0 means no time limit at all
//   interruptedBy(signal, e)  at the first value of `signal`, cancels the stream, emits
//                 e and done (a request that ends with its connection)
//   retry(n)      on an error, cancels and listens again at once, up to n more times;
//                 when every attempt failed, emits one error per attempt, then done
//   repeat()      listens again (on a later turn) each time the stream is done
//   Ending at the first error (errors otherwise do not end a stream):
//   endOnError()      the first error, then done; the source is cancelled
//   catchError(f)     the first error is replaced by the stream f(error)
//   onErrorReturn(v)  the first error is replaced by v, then done
//   toList()          all values as one list at done; the first error instead ends it
//   Free functions: just, fail, defer, range, merge, both, combineLatest, periodic,
//   timer; launch (core/launch.h) starts a stream now and replays its outcome.

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "core/error.h"
#include "core/log.h"
#include "core/scheduler.h"
#include "core/subscription.h"

namespace core {

// The value of a stream that only says "it happened".
struct Unit {
  friend bool operator==(Unit, Unit) = default;
};

// The receiving end of one listening.
template <class T>
class Sink final : public SubscriptionState {
 public:
  using OnData = std::function<void(const T&)>;
  using OnError = std::function<void(const Error&)>;
  using OnDone = std::function<void()>;

  Sink(OnData onData, OnError onError, OnDone onDone)
      : onData_(std::move(onData)), onError_(std::move(onError)), onDone_(std::move(onDone)) {}

  void data(const T& value) {
    if (!closed() && onData_) onData_(value);
  }
  void error(const Error& e) {
    if (closed()) return;
    if (onError_) {
      onError_(e);
    } else {
      log("Unhandled stream error: " + e.message);
    }
  }
  void done() {
    if (closed()) return;
    markClosed();
    if (onDone_) onDone_();
    runTeardowns();
  }

 private:
  OnData onData_;
  OnError onError_;
  OnDone onDone_;
};

template <class T>
using SinkPtr = std::shared_ptr<Sink<T>>;

template <class T>
SinkPtr<T> makeSink(typename Sink<T>::OnData d, typename Sink<T>::OnError e, typename Sink<T>::OnDone o) {
  return std::make_shared<Sink<T>>(std::move(d), std::move(e), std::move(o));
}

template <class T>
class Stream;

// The value type of a stream type (Stream<T> or a stream derived from it).
template <class S>
struct StreamValue {
  using type = typename S::value_type;
};

// Completes a lazy one-shot stream: one value or one error, then done. Calls after the
// first, or after the listener cancelled, do nothing. Copyable; any thread may hold it,
// but it must be called on the loop's thread.
template <class T>
class Resolver {
 public:
  explicit Resolver(SinkPtr<T> sink) : sink_(std::move(sink)) {}
  void resolve(T value) const {
    scheduler().post([sink = sink_, value = std::move(value)] {
      sink->data(value);
      sink->done();
    });
  }
  void reject(Error e) const {
    scheduler().post([sink = sink_, e = std::move(e)] {
      sink->error(e);
      sink->done();
    });
  }
  bool cancelled() const { return sink_->closed(); }

 private:
  SinkPtr<T> sink_;
};

template <class T>
class Stream {
 public:
  using value_type = T;
  // Wires a new listener's sink to the source. A source keeps its sinks alive for as
  // long as it may deliver to them, and registers its clean-up with addTeardown().
  using OnListen = std::function<void(const SinkPtr<T>&)>;

  // A stream that never delivers anything.
  Stream() : onListen_(std::make_shared<const OnListen>([](const SinkPtr<T>&) {})) {}
  explicit Stream(OnListen onListen) : onListen_(std::make_shared<const OnListen>(std::move(onListen))) {}

  Subscription listen(typename Sink<T>::OnData onData, typename Sink<T>::OnError onError = {},
                      typename Sink<T>::OnDone onDone = {}) const {
    auto sink = makeSink<T>(std::move(onData), std::move(onError), std::move(onDone));
    subscribe(sink);
    return Subscription(sink);
  }

  void subscribe(const SinkPtr<T>& sink) const { (*onListen_)(sink); }

  // --- sources ---------------------------------------------------------------------

  static Stream just(T value) {
    return Stream([value = std::move(value)](const SinkPtr<T>& sink) {
      scheduler().post([sink, value] {
        sink->data(value);
        sink->done();
      });
    });
  }
  static Stream fail(Error e) {
    return Stream([e = std::move(e)](const SinkPtr<T>& sink) {
      scheduler().post([sink, e] {
        sink->error(e);
        sink->done();
      });
    });
  }
  static Stream empty() {
    return Stream([](const SinkPtr<T>& sink) { scheduler().post([sink] { sink->done(); }); });
  }
  static Stream never() { return Stream(); }

  // A lazy one-shot stream: `start` runs on every listen and completes the Resolver
  // once, now or later.
  static Stream fromAsync(std::function<void(Resolver<T>)> start) {
    return Stream([start = std::move(start)](const SinkPtr<T>& sink) { start(Resolver<T>(sink)); });
  }

  // --- per-value steps ----------------------------------------------------------------

  template <class F>
  auto map(F f) const -> Stream<std::decay_t<std::invoke_result_t<F&, const T&>>> {
    using U = std::decay_t<std::invoke_result_t<F&, const T&>>;
    return pipe<U>([f](const SinkPtr<U>& down) mutable { return [f, down](const T& v) mutable { down->data(f(v)); }; });
  }

  template <class P>
  Stream filter(P predicate) const {
    return pipe<T>([predicate](const SinkPtr<T>& down) mutable {
      return [predicate, down](const T& v) mutable {
        if (predicate(v)) down->data(v);
      };
    });
  }

  // f returns std::optional<U>; none drops the value.
  template <class F>
  auto filterMap(F f) const -> Stream<typename std::decay_t<std::invoke_result_t<F&, const T&>>::value_type> {
    using U = typename std::decay_t<std::invoke_result_t<F&, const T&>>::value_type;
    return pipe<U>([f](const SinkPtr<U>& down) mutable {
      return [f, down](const T& v) mutable {
        if (auto u = f(v)) down->data(*u);
      };
    });
  }

  // Side effect on every value; the value passes unchanged.
  template <class F>
  Stream tap(F f) const {
    return pipe<T>([f](const SinkPtr<T>& down) mutable {
      return [f, down](const T& v) mutable {
        f(v);
        down->data(v);
      };
    });
  }

  // Side effect on every error; the error passes unchanged.
  Stream tapError(std::function<void(const Error&)> f) const {
    return mapError([f](const Error& e) {
      f(e);
      return e;
    });
  }

  Stream mapError(std::function<Error(const Error&)> f) const {
    auto self = *this;
    return Stream([self, f](const SinkPtr<T>& down) {
      connect<T>(self, down, [down](const T& v) { down->data(v); }, [down, f](const Error& e) { down->error(f(e)); });
    });
  }

  Stream distinct() const {
    return pipe<T>([](const SinkPtr<T>& down) {
      return [down, last = std::optional<T>()](const T& v) mutable {
        if (last && *last == v) return;
        last = v;
        down->data(v);
      };
    });
  }

  Stream<std::pair<T, T>> pairwise() const {
    using P = std::pair<T, T>;
    return pipe<P>([](const SinkPtr<P>& down) {
      return [down, last = std::optional<T>()](const T& v) mutable {
        if (last) down->data(P(*last, v));
        last = v;
      };
    });
  }

  Stream startWith(T first) const {
    auto self = *this;
    return Stream([self, first](const SinkPtr<T>& down) {
      scheduler().post([down, first] { down->data(first); });
      self.subscribe(down);
    });
  }

  Stream first() const {
    auto self = *this;
    return Stream([self](const SinkPtr<T>& down) {
      connect<T>(
          self, down,
          [down](const T& v) {
            down->data(v);
            down->done();
          },
          [down](const Error& e) {
            down->error(e);
            down->done();
          },
          [down] {
            down->error(Error::of("No element", NoElementError{}));
            down->done();
          });
    });
  }

  // --- flattening ---------------------------------------------------------------------

  template <class F>
  auto switchMap(F f) const -> Stream<typename StreamValue<std::decay_t<std::invoke_result_t<F&, const T&>>>::type> {
    using U = typename StreamValue<std::decay_t<std::invoke_result_t<F&, const T&>>>::type;
    auto self = *this;
    return Stream<U>([self, f](const SinkPtr<U>& down) mutable {
      struct State {
        std::weak_ptr<Sink<U>> inner;
        std::uint64_t innerId = 0;
        bool innerActive = false;
        bool outerDone = false;
      };
      auto st = std::make_shared<State>();
      auto cancelInner = [st] {
        if (auto inner = st->inner.lock()) inner->cancel();
        st->innerActive = false;
      };
      down->addTeardown(cancelInner);
      connect<T>(
          self, down,
          [down, st, f, cancelInner](const T& v) mutable {
            cancelInner();
            const std::uint64_t id = ++st->innerId;
            auto inner = makeSink<U>([down](const U& u) { down->data(u); }, [down](const Error& e) { down->error(e); },
                                     [down, st, id] {
                                       if (st->innerId != id) return;
                                       st->innerActive = false;
                                       if (st->outerDone) down->done();
                                     });
            st->inner = inner;
            st->innerActive = true;
            f(v).subscribe(inner);
          },
          {},
          [down, st] {
            st->outerDone = true;
            if (!st->innerActive) down->done();
          });
    });
  }

  template <class F>
  auto concatMap(F f) const -> Stream<typename StreamValue<std::decay_t<std::invoke_result_t<F&, const T&>>>::type> {
    using U = typename StreamValue<std::decay_t<std::invoke_result_t<F&, const T&>>>::type;
    auto self = *this;
    return Stream<U>([self, f](const SinkPtr<U>& down) mutable {
      struct State {
        std::deque<T> waiting;
        std::weak_ptr<Sink<U>> inner;
        bool innerActive = false;
        bool outerDone = false;
        std::function<void()> next;
      };
      auto st = std::make_shared<State>();
      std::weak_ptr<State> weak = st;
      // Starts the next waiting value's stream; the inner's done (always on a later
      // turn than its subscribe) calls it again, so the chain never nests.
      st->next = [down, weak, f]() mutable {
        auto s = weak.lock();
        if (!s || down->closed()) return;
        if (s->waiting.empty()) {
          s->innerActive = false;
          if (s->outerDone) down->done();
          return;
        }
        T v = std::move(s->waiting.front());
        s->waiting.pop_front();
        s->innerActive = true;
        auto inner = makeSink<U>([down](const U& u) { down->data(u); }, [down](const Error& e) { down->error(e); },
                                 [weak] {
                                   if (auto s2 = weak.lock(); s2 && s2->next) s2->next();
                                 });
        s->inner = inner;
        f(v).subscribe(inner);
      };
      down->addTeardown([st] {
        if (auto inner = st->inner.lock()) inner->cancel();
        st->waiting.clear();
        st->next = nullptr;
      });
      connect<T>(
          self, down,
          [st](const T& v) {
            st->waiting.push_back(v);
            if (!st->innerActive && st->next) st->next();
          },
          {},
          [down, st] {
            st->outerDone = true;
            if (!st->innerActive) down->done();
          });
    });
  }

  // --- time -----------------------------------------------------------------------------

  Stream debounce(Duration d) const {
    auto self = *this;
    return Stream([self, d](const SinkPtr<T>& down) {
      struct State {
        std::optional<T> pending;
        Timer timer;
      };
      auto st = std::make_shared<State>();
      down->addTeardown([st] { st->timer.cancel(); });
      connect<T>(
          self, down,
          [down, st, d](const T& v) {
            st->pending = v;
            // Replacing the handle cancels the previous value's timer.
            st->timer = scheduler().schedule(d, [down, st] {
              if (!st->pending) return;
              T value = std::move(*st->pending);
              st->pending.reset();
              down->data(value);
            });
          },
          {},
          [down, st] {
            st->timer.cancel();
            if (st->pending) {
              T value = std::move(*st->pending);
              st->pending.reset();
              down->data(value);
            }
            down->done();
          });
    });
  }

  Stream delay(Duration d) const {
    auto self = *this;
    return Stream([self, d](const SinkPtr<T>& down) {
      struct State {
        std::map<std::uint64_t, Timer> timers;
        std::uint64_t next = 0;
        bool upstreamDone = false;
      };
      auto st = std::make_shared<State>();
      down->addTeardown([st] { st->timers.clear(); });
      connect<T>(
          self, down,
          [down, st, d](const T& v) {
            const std::uint64_t id = st->next++;
            st->timers.emplace(id, scheduler().schedule(d, [down, st, id, v] {
              st->timers.erase(id);
              down->data(v);
              if (st->upstreamDone && st->timers.empty()) down->done();
            }));
          },
          {},
          [down, st] {
            st->upstreamDone = true;
            if (st->timers.empty()) down->done();
          });
    });
  }

  Stream timeout(Duration d) const {
    if (d <= Duration::zero()) return *this;
    auto self = *this;
    return Stream([self, d](const SinkPtr<T>& down) {
      auto timer = std::make_shared<Timer>();
      auto upstream = std::make_shared<std::weak_ptr<Sink<T>>>();
      down->addTeardown([timer] { timer->cancel(); });
      *timer = scheduler().schedule(d, [down, upstream, d] {
        if (auto up = upstream->lock()) up->cancel();
        down->error(Error::of("TimeoutException after " + std::to_string(d.count()) + " ms", TimeoutError{d}));
        down->done();
      });
      *upstream = connect<T>(
          self, down,
          [down, timer](const T& v) {
            timer->cancel();
            down->data(v);
          },
          [down, timer](const Error& e) {
            timer->cancel();
            down->error(e);
          },
          [down, timer] {
            timer->cancel();
            down->done();
          });
    });
  }

  template <class U>
  Stream interruptedBy(Stream<U> signal, Error error) const {
    auto self = *this;
    return Stream([self, signal, error](const SinkPtr<T>& down) {
      auto upstream = std::make_shared<std::weak_ptr<Sink<T>>>();
      *upstream = connect<T>(self, down, [down](const T& v) { down->data(v); });
      connect<U>(
          signal, down,
          [down, upstream, error](const U&) {
            if (auto up = upstream->lock()) up->cancel();
            down->error(error);
            down->done();
          },
          [](const Error&) {}, [] {});
    });
  }

  Stream retry(int count) const {
    auto self = *this;
    return Stream([self, count](const SinkPtr<T>& down) {
      struct State {
        int retriesLeft = 0;
        std::vector<Error> errors;
        std::weak_ptr<Sink<T>> attempt;
        std::function<void()> start;
      };
      auto st = std::make_shared<State>();
      st->retriesLeft = count;
      std::weak_ptr<State> weakState = st;
      st->start = [self, down, weakState] {
        auto state = weakState.lock();
        if (!state || down->closed()) return;
        auto attempt = makeSink<T>([down](const T& v) { down->data(v); },
                                   [down, weakState](const Error& e) {
                                     auto s = weakState.lock();
                                     if (!s) return;
                                     s->errors.push_back(e);
                                     if (auto a = s->attempt.lock()) a->cancel();
                                     if (s->retriesLeft > 0) {
                                       --s->retriesLeft;
                                       scheduler().post([s] {
                                         if (s->start) s->start();
                                       });
                                       return;
                                     }
                                     auto errors = std::move(s->errors);
                                     for (const auto& err : errors) down->error(err);
                                     down->done();
                                   },
                                   [down] { down->done(); });
        state->attempt = attempt;
        self.subscribe(attempt);
      };
      // The listener's sink owns the state; the attempt's sink only sees it weakly.
      down->addTeardown([st] {
        if (auto a = st->attempt.lock()) a->cancel();
        st->start = nullptr;
      });
      st->start();
    });
  }

  Stream repeat() const {
    auto self = *this;
    return Stream([self](const SinkPtr<T>& down) {
      struct State {
        std::weak_ptr<Sink<T>> round;
        std::function<void()> start;
      };
      auto st = std::make_shared<State>();
      std::weak_ptr<State> weak = st;
      st->start = [self, down, weak] {
        auto state = weak.lock();
        if (!state || down->closed()) return;
        auto round = makeSink<T>([down](const T& v) { down->data(v); }, [down](const Error& e) { down->error(e); },
                                 [weak] {
                                   // On a later turn, so a source that ends at once cannot recurse.
                                   scheduler().post([weak] {
                                     if (auto s = weak.lock(); s && s->start) s->start();
                                   });
                                 });
        state->round = round;
        self.subscribe(round);
      };
      down->addTeardown([st] {
        if (auto r = st->round.lock()) r->cancel();
        st->start = nullptr;
      });
      st->start();
    });
  }

  // --- ending at the first error ---------------------------------------------------------

  Stream endOnError() const {
    return catchError([](const Error& e) { return Stream::fail(e); });
  }

  Stream onErrorReturn(T fallback) const {
    auto self = *this;
    return Stream([self, fallback](const SinkPtr<T>& down) {
      auto upstream = std::make_shared<std::weak_ptr<Sink<T>>>();
      *upstream = connect<T>(self, down, [down](const T& v) { down->data(v); },
                             [down, upstream, fallback](const Error&) {
                               if (auto up = upstream->lock()) up->cancel();
                               down->data(fallback);
                               down->done();
                             });
    });
  }

  // f(error) → the stream that continues in place of this one.
  template <class F>
  Stream catchError(F f) const {
    auto self = *this;
    return Stream([self, f](const SinkPtr<T>& down) mutable {
      auto upstream = std::make_shared<std::weak_ptr<Sink<T>>>();
      *upstream = connect<T>(self, down, [down](const T& v) { down->data(v); },
                             [down, upstream, f](const Error& e) mutable {
                               if (auto up = upstream->lock()) up->cancel();
                               connect<T>(f(e), down, [down](const T& v) { down->data(v); });
                             });
    });
  }

  Stream<std::vector<T>> toList() const {
    using L = std::vector<T>;
    auto self = *this;
    return Stream<L>([self](const SinkPtr<L>& down) {
      auto list = std::make_shared<L>();
      auto upstream = std::make_shared<std::weak_ptr<Sink<T>>>();
      *upstream = connect<T>(
          self, down, [list](const T& v) { list->push_back(v); },
          [down, upstream](const Error& e) {
            if (auto up = upstream->lock()) up->cancel();
            down->error(e);
            down->done();
          },
          [down, list] {
            down->data(*list);
            down->done();
          });
    });
  }

 private:
  template <class U>
  friend class Stream;

  // Listens to `up` on behalf of `down`: values go to onData, errors and done pass on
  // unless handled. Cancelling `down` cancels the upstream listening. Returns the
  // upstream sink (weakly: the source owns it).
  template <class U, class V>
  static std::weak_ptr<Sink<U>> connect(const Stream<U>& up, const SinkPtr<V>& down,
                                        typename Sink<U>::OnData onData, typename Sink<U>::OnError onError = {},
                                        typename Sink<U>::OnDone onDone = {}) {
    if (!onError) onError = [down](const Error& e) { down->error(e); };
    if (!onDone) onDone = [down] { down->done(); };
    auto sink = makeSink<U>(std::move(onData), std::move(onError), std::move(onDone));
    std::weak_ptr<Sink<U>> weak = sink;
    down->addTeardown([weak] {
      if (auto s = weak.lock()) s->cancel();
    });
    up.subscribe(sink);
    return weak;
  }

  // A step that maps each value into zero or more downstream values; errors and done
  // pass through. makeOnData builds the per-listening value handler.
  template <class U, class MakeOnData>
  Stream<U> pipe(MakeOnData makeOnData) const {
    auto self = *this;
    return Stream<U>([self, makeOnData](const SinkPtr<U>& down) mutable {
      connect<T>(self, down, makeOnData(down));
    });
  }

  std::shared_ptr<const OnListen> onListen_;
};

// One value on a later turn, then done.
template <class T>
Stream<std::decay_t<T>> just(T&& value) {
  return Stream<std::decay_t<T>>::just(std::forward<T>(value));
}

// One error on a later turn, then done.
template <class T>
Stream<T> fail(Error e) {
  return Stream<T>::fail(std::move(e));
}

// A stream made by `factory` each time it is listened to: the work of choosing what to
// do happens at listen time (a retry that reads the current state on every attempt).
template <class F>
auto defer(F factory) -> Stream<typename StreamValue<std::decay_t<std::invoke_result_t<F&>>>::type> {
  using T = typename StreamValue<std::decay_t<std::invoke_result_t<F&>>>::type;
  return Stream<T>([factory](const SinkPtr<T>& down) mutable { factory().subscribe(down); });
}

// from, from + 1, ... from + count - 1 on one later turn, then done.
inline Stream<int> range(int from, int count) {
  return Stream<int>([from, count](const SinkPtr<int>& down) {
    scheduler().post([down, from, count] {
      for (int i = 0; i < count && !down->closed(); ++i) down->data(from + i);
      down->done();
    });
  });
}

// Values of all streams as they come; done when all are done.
template <class T>
Stream<T> merge(std::vector<Stream<T>> streams) {
  return Stream<T>([streams](const SinkPtr<T>& down) {
    if (streams.empty()) {
      scheduler().post([down] { down->done(); });
      return;
    }
    auto remaining = std::make_shared<std::size_t>(streams.size());
    for (const auto& s : streams) {
      auto sink = makeSink<T>([down](const T& v) { down->data(v); }, [down](const Error& e) { down->error(e); },
                              [down, remaining] {
                                if (--*remaining == 0) down->done();
                              });
      std::weak_ptr<Sink<T>> weak = sink;
      down->addTeardown([weak] {
        if (auto up = weak.lock()) up->cancel();
      });
      s.subscribe(sink);
    }
  });
}

template <class T, class... More>
Stream<T> merge(Stream<T> first, More... more) {
  return merge<T>(std::vector<Stream<T>>{std::move(first), Stream<T>(std::move(more))...});
}

// The first value of each of two streams, as a pair once both have one, then done.
// The first error of either ends it (the other is cancelled); so does a done without a
// value (NoElementError).
template <class A, class B>
Stream<std::pair<A, B>> both(Stream<A> a, Stream<B> b) {
  using P = std::pair<A, B>;
  return Stream<P>([a, b](const SinkPtr<P>& down) {
    struct State {
      std::optional<A> a;
      std::optional<B> b;
    };
    auto st = std::make_shared<State>();
    auto finish = [down, st] {
      if (st->a && st->b) {
        down->data(P(*st->a, *st->b));
        down->done();
      }
    };
    auto fail = [down](const Error& e) {
      down->error(e);
      down->done();
    };
    auto sa = makeSink<A>(
        [st, finish](const A& v) {
          if (st->a) return;
          st->a = v;
          finish();
        },
        fail, [st, fail] {
          if (!st->a) fail(Error::of("No element", NoElementError{}));
        });
    auto sb = makeSink<B>(
        [st, finish](const B& v) {
          if (st->b) return;
          st->b = v;
          finish();
        },
        fail, [st, fail] {
          if (!st->b) fail(Error::of("No element", NoElementError{}));
        });
    std::weak_ptr<Sink<A>> wa = sa;
    std::weak_ptr<Sink<B>> wb = sb;
    down->addTeardown([wa, wb] {
      if (auto s = wa.lock()) s->cancel();
      if (auto s = wb.lock()) s->cancel();
    });
    a.subscribe(sa);
    b.subscribe(sb);
  });
}

// f(latest a, latest b) each time either stream delivers, once both have a value.
template <class A, class B, class F>
auto combineLatest(Stream<A> a, Stream<B> b, F f) -> Stream<std::decay_t<std::invoke_result_t<F&, const A&, const B&>>> {
  using R = std::decay_t<std::invoke_result_t<F&, const A&, const B&>>;
  return Stream<R>([a, b, f](const SinkPtr<R>& down) {
    struct State {
      std::optional<A> a;
      std::optional<B> b;
      int done = 0;
    };
    auto st = std::make_shared<State>();
    auto deliverLatest = [down, st, f]() mutable {
      if (st->a && st->b) down->data(f(*st->a, *st->b));
    };
    auto onDone = [down, st] {
      if (++st->done == 2) down->done();
    };
    auto onError = [down](const Error& e) { down->error(e); };
    auto sa = makeSink<A>(
        [st, deliverLatest](const A& v) mutable {
          st->a = v;
          deliverLatest();
        },
        onError, onDone);
    auto sb = makeSink<B>(
        [st, deliverLatest](const B& v) mutable {
          st->b = v;
          deliverLatest();
        },
        onError, onDone);
    std::weak_ptr<Sink<A>> wa = sa;
    std::weak_ptr<Sink<B>> wb = sb;
    down->addTeardown([wa, wb] {
      if (auto s = wa.lock()) s->cancel();
      if (auto s = wb.lock()) s->cancel();
    });
    a.subscribe(sa);
    b.subscribe(sb);
  });
}

// 0, 1, 2, ... one every `period`, the first one `period` after listening.
inline Stream<std::int64_t> periodic(Duration period) {
  return Stream<std::int64_t>([period](const SinkPtr<std::int64_t>& down) {
    struct State {
      std::int64_t count = 0;
      Timer timer;
      std::function<void()> tick;
    };
    auto st = std::make_shared<State>();
    std::weak_ptr<State> weak = st;
    st->tick = [down, weak, period] {
      auto s = weak.lock();
      if (!s) return;
      s->timer = scheduler().schedule(period, [down, s] {
        down->data(s->count++);
        if (s->tick) s->tick();
      });
    };
    down->addTeardown([st] {
      st->tick = nullptr;
      st->timer.cancel();
    });
    st->tick();
  });
}

// One Unit `d` after listening, then done.
inline Stream<Unit> timer(Duration d) {
  return Stream<Unit>([d](const SinkPtr<Unit>& down) {
    auto t = std::make_shared<Timer>(scheduler().schedule(d, [down] {
      down->data(Unit{});
      down->done();
    }));
    down->addTeardown([t] { t->cancel(); });
  });
}

}  // namespace core
