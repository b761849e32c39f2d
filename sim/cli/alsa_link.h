#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "sim/control/connect_target.h"

namespace sim {

// mirel-sim behind a port of the ALSA sequencer that exists already, such as a USB
// gadget's: the kernel then shows the computer the device's ports under the names
// its USB-MIDI driver gives them, and the simulator shows none of its own. Its client
// (`clientName`) has one port without the capabilities to be subscribed by others, so
// RtMidi and PipeWire do not list it; the client subscribes it to and from the target
// itself (the owner of a port needs no capabilities for that).
//
// The target comes and goes: unplugging the gadget removes its sound card with its
// sequencer client, replugging brings a new client, possibly under another number. The
// link waits for the target at the start, notices when it goes and connects again
// when it is back; it says so through `onNews` ("connected to f_midi 16:2 (card
// mirelgadget)", "lost …").
//
// Threads: open, send, describe and the destructor on one thread (the simulator's
// main thread); `onBlock` and `onNews` run on the link's own thread.
class AlsaLink {
 public:
  using OnBlock = std::function<void(std::vector<int>)>;
  using OnNews = std::function<void(std::string)>;

  // The link's client and port; nullptr with `error` when the sequencer cannot be
  // opened or refuses them. Looking for the target starts at once.
  static std::unique_ptr<AlsaLink> open(const std::string& clientName, ConnectTarget target, OnBlock onBlock,
                                        OnNews onNews, std::string& error);
  // Returns once the link's thread has ended: no callback runs afterwards.
  ~AlsaLink();
  AlsaLink(const AlsaLink&) = delete;
  AlsaLink& operator=(const AlsaLink&) = delete;

  // One block to the target as MIDI events (a SysEx message of any length as one
  // event); lost while the target is not there, as on a cable nobody holds.
  void send(const std::vector<int>& block);
  // "ALSA: client mirel-sim behind f_midi:2, now f_midi 16:2" or "…, not there yet".
  std::string describe() const;

 private:
  struct Sequencer;
  AlsaLink(std::unique_ptr<Sequencer> sequencer, std::string clientName, ConnectTarget target, OnBlock onBlock,
           OnNews onNews);
  void run();
  void handleEvents(bool& lookAgain);
  void look();
  void deliver(const void* event);
  std::vector<SequencerClient> clients() const;

  std::unique_ptr<Sequencer> sequencer_;
  const std::string clientName_;
  const ConnectTarget target_;
  OnBlock onBlock_;
  OnNews onNews_;
  // Guards the sequencer handle (the link's thread reads, send writes) and what the
  // link is connected to.
  mutable std::mutex mutex_;
  int connectedClient_ = -1;  // the target's client while subscribed, else -1
  std::string connectedName_;
  std::string lastNews_;  // the last thing said about a target not found, said once
  std::thread thread_;     // started once the first look is done
};

}  // namespace sim
