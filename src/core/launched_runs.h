#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

namespace core {

class Scheduler;

// The runs started by launch() that have not ended yet, per scheduler. A run keeps
// itself alive until it is done; one still in flight when its loop stops would never
// be freed, so the loop ends them as it goes (endLaunchedRuns). Loop thread only, like
// launch() itself.
namespace launched_runs {

using RunId = std::uint64_t;

// Registers a run started under `loop`; `end` stops it and frees what it holds.
RunId add(const Scheduler& loop, std::function<void()> end);
// The run is done by itself: nothing to end any more.
void remove(const Scheduler& loop, RunId id);
// Ends every run started under `loop` and still in flight (a run its ending starts is
// ended too). The loop's scheduler calls it as it goes.
void endAll(const Scheduler& loop);
// How many runs started under `loop` are still in flight.
std::size_t count(const Scheduler& loop);

}  // namespace launched_runs
}  // namespace core
