#pragma once

#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "core/stream.h"
#include "core/subjects.h"

namespace core {

// Starts `stream` now and lets it run to its end whether or not anybody listens: the
// operations that begin when they are called (connect, send, update…), as opposed to
// lazy one-shot requests that wait for a listener.
//
// The returned stream is a view of that one run: each listener first receives, on a
// later turn, everything the run has delivered so far (values, errors, done), then
// what follows. Listening or cancelling a view does not affect the run. The run keeps
// itself alive until it is done; a run that never ends (the loop stopped first) is
// never freed, so tests let what they launched finish before the loop goes.
template <class T>
Stream<T> launch(const Stream<T>& stream) {
  using Event = std::function<void(Sink<T>&)>;
  struct State {
    std::vector<Event> history;
    bool done = false;
    std::shared_ptr<detail::Listeners<T>> listeners = std::make_shared<detail::Listeners<T>>();
    Subscription run;

    void pass(const Event& event) {
      history.push_back(event);
      const auto list = listeners->list;  // a listener may leave during delivery
      for (const auto& sink : *list) event(*sink);
    }
  };
  auto st = std::make_shared<State>();
  // The run's sink holds the state and the state holds the run: the cycle keeps the
  // work alive with nobody listening, and is broken once it is done.
  st->run = stream.listen([st](const T& v) { st->pass([v](Sink<T>& s) { s.data(v); }); },
                          [st](const Error& e) { st->pass([e](Sink<T>& s) { s.error(e); }); },
                          [st] {
                            st->done = true;
                            st->pass([](Sink<T>& s) { s.done(); });
                            scheduler().post([st] { st->run.detach(); });
                          });
  return Stream<T>([st](const SinkPtr<T>& sink) {
    // Replayed and attached in one task, so nothing that happens meanwhile is missed
    // or delivered out of order.
    scheduler().post([st, sink] {
      for (const auto& event : st->history) {
        if (sink->closed()) return;
        event(*sink);
      }
      if (!st->done && !sink->closed()) detail::attach(st->listeners, sink);
    });
  });
}

}  // namespace core
