#pragma once

#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "core/launched_runs.h"
#include "core/scheduler.h"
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
// itself alive until it is done; one still in flight when its loop stops is ended
// then (its work cancelled, its views closed without a done) and freed, see
// launched_runs.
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
    // The loop stopped with the run in flight: everything it holds is let go, which
    // breaks the cycle that kept it alive.
    void end() {
      done = true;
      history.clear();
      run.cancel();
      const auto list = std::exchange(listeners->list, std::make_shared<const typename detail::Listeners<T>::List>());
      for (const auto& sink : *list) sink->cancel();
    }
  };
  auto st = std::make_shared<State>();
  const Scheduler* loop = &scheduler();
  const launched_runs::RunId id = launched_runs::add(*loop, [weak = std::weak_ptr<State>(st)] {
    if (auto alive = weak.lock()) alive->end();
  });
  // The run's sink holds the state and the state holds the run: the cycle keeps the
  // work alive with nobody listening, and is broken once it is done.
  st->run = stream.listen([st](const T& v) { st->pass([v](Sink<T>& s) { s.data(v); }); },
                          [st](const Error& e) { st->pass([e](Sink<T>& s) { s.error(e); }); },
                          [st, loop, id] {
                            st->done = true;
                            st->pass([](Sink<T>& s) { s.done(); });
                            // Until this posted task runs, the run still holds itself:
                            // a loop that stops first ends it.
                            scheduler().post([st, loop, id] {
                              st->run.detach();
                              launched_runs::remove(*loop, id);
                            });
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
