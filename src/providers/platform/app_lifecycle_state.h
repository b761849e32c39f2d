#pragma once

#include <iosfwd>
#include <string>
#include <string_view>

namespace providers {

// The application's lifecycle states, as a desktop UI toolkit reports them. In this
// program only the sleep/wake plug-in produces states: paused when the computer is
// about to sleep, resumed when it has woken.
enum class AppLifecycleState {
  detached,  // the program runs without a view
  resumed,   // visible and has input focus
  inactive,  // visible, without input
  hidden,    // no longer visible
  paused,    // not running its view (the computer is going to sleep)
};

// "resumed", "paused", ...
std::string_view name(AppLifecycleState state);
// "AppLifecycleState." + name(state), as log lines show it.
std::string toString(AppLifecycleState state);
std::ostream& operator<<(std::ostream& out, AppLifecycleState state);

}  // namespace providers
