#pragma once

// Ends the editor on SIGINT (Ctrl-C in a terminal) and SIGTERM (the session ending,
// `kill`) the way closing its window does: the event loop returns, the plug-ins are
// unregistered and the device's ports closed. A MIDI server whose client dies with
// open ports stalls every other client of it (a JACK server for ten seconds or more).
// A second signal while the editor ends kills it at once.

#include <functional>
#include <memory>

class QObject;

namespace app {

class QuitOnSignals {
 public:
  // Quits the running Qt application (QCoreApplication::quit) on the first signal,
  // unless `instead` (called on the loop's thread) returns true: then the program ends
  // itself once it has put back what it changed (the device's file transfer mode).
  // One at a time; `context` (the application) must outlive it.
  explicit QuitOnSignals(QObject* context, std::function<bool()> instead = {});
  // Gives the signals their default handling back.
  ~QuitOnSignals();
  QuitOnSignals(const QuitOnSignals&) = delete;
  QuitOnSignals& operator=(const QuitOnSignals&) = delete;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace app
