/*
 * Merges two views of the same connection events into one stream of reasons to reset: a lasting
 * deinitialization, which is delayed, and a failed initialization, which passes at once.
 */
#include "providers/device/mode_reset.h"

namespace providers {

using Event = DeviceInitializationEvent;

core::Stream<Event> modeResetEvents(DeviceInitializationService& initialization) {
  // The debounce stands before the filter so that any event replaces a waiting one: deinitialized
  // at 0 ms and initialized at 2000 ms yields no reset.
  auto deinitializedForGood = initialization.onEvent().debounce(kModeResetDebounce).filter([](Event e) {
    return e == Event::deinitialized;
  });
  auto failed = initialization.onEvent().filter([](Event e) { return e == Event::initializationError; });
  return core::merge(deinitializedForGood, failed);
}

}  // namespace providers
