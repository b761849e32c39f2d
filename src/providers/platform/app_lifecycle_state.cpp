/*
 * Turns lifecycle states into text; the stream operator prints the long form from toString, which
 * builds on name.
 */
#include "providers/platform/app_lifecycle_state.h"

#include <ostream>

namespace providers {

std::string_view name(AppLifecycleState state) {
  switch (state) {
    case AppLifecycleState::detached:
      return "detached";
    case AppLifecycleState::resumed:
      return "resumed";
    case AppLifecycleState::inactive:
      return "inactive";
    case AppLifecycleState::hidden:
      return "hidden";
    case AppLifecycleState::paused:
      return "paused";
  }
  // Reached only by a value that is no enumerator. Without a default case, compilers can warn
  // about an enumerator missing above.
  return "unknown";
}

std::string toString(AppLifecycleState state) { return "AppLifecycleState." + std::string(name(state)); }

std::ostream& operator<<(std::ostream& out, AppLifecycleState state) { return out << toString(state); }

}  // namespace providers
