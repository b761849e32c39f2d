#pragma once

// The plug-in's port thread: the one thread on which the plug-in talks to the MIDI
// system. Listing, counting, opening, closing and sending can each wait on the system
// for as long as it does not answer (a stalled JACK server keeps jack_deactivate and
// jack_client_open waiting until it runs again, a minute or more), so none of them runs
// on the platform thread, whose loop draws the window and runs the editor's clock.
//
// The MidiDeviceManager lives on this thread and is used only here: work runs one
// piece at a time, in the order asked for, so the channels' calls keep their order.
// The device watch's timer ticks on the platform thread (Windows' SetTimer must be set
// on the thread that dispatches it) and each tick is handed here; a tick that comes
// while the last one still waits is dropped (the counts are read when it runs).
//
// Going away (the host destroying the registrar) drops the work still waiting and
// closes the manager (its open ports) here, after the work under way. The platform
// thread waits for that a bounded time only: a system that does not answer leaves the
// thread running on its own, holding everything it uses, until the system answers or
// the process ends; from then on nothing of it reaches the platform thread.

#include <chrono>
#include <functional>
#include <memory>
#include <thread>

#include "midi_connection/native/midi_backend.h"
#include "midi_connection/native/midi_device_manager.h"

namespace midi_connection {

class PortThread {
 public:
  using Work = std::function<void(MidiDeviceManager& manager)>;
  // Runs a task on the platform thread soon; any thread.
  using PlatformPost = std::function<void(std::function<void()> task)>;

  // How long finish() waits, unless told otherwise: closing a port takes a few
  // milliseconds while the system answers.
  static constexpr std::chrono::milliseconds kClosePatience{1000};

  // Starts the thread with a manager over `backend`. `platformTimer` (platform thread)
  // drives the device watch; `toPlatform` is how the thread has it started there.
  // Platform thread.
  PortThread(std::unique_ptr<MidiBackend> backend, std::unique_ptr<WatchTimer> platformTimer,
             PlatformPost toPlatform);
  // finish(kClosePatience), when it has not been called.
  ~PortThread();
  PortThread(const PortThread&) = delete;
  PortThread& operator=(const PortThread&) = delete;

  // Runs `work` on the port thread after all work asked for before it. Any thread.
  // Work asked for once finish() has begun is dropped (destroyed unrun).
  void run(Work work);

  // Platform thread: drops the work still waiting (destroyed here, unrun), then
  // the manager goes on the port thread after the work under way, closing its ports.
  // Stops the device watch's timer and calls `toPlatform` no more. Waits up to
  // `patience` for the thread to end: true when it has ended, false when the system
  // holds it up (it then ends on its own). Later calls only repeat the answer.
  bool finish(std::chrono::milliseconds patience = kClosePatience);

 private:
  struct Shared;
  class RelayedTimer;
  static void loop(const std::shared_ptr<Shared>& shared);

  std::shared_ptr<Shared> shared_;
  std::thread thread_;
  bool finished_ = false;
  bool ended_ = false;
};

}  // namespace midi_connection
