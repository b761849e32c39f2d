#pragma once

// JACK MIDI ports that open and close safely: the one way this project talks MIDI on
// JACK (the plug-in's Linux backend, mirel-sim, the tests' stand-ins for the device
// and the editor, the benchmark).
//
// Every port has a JACK client of its own, and a client is handled only in the orders
// that libjack 1.9.21 (jackd2) survives (see the plug-in's README for the faults):
// - a port is registered before its client is activated and unregistered only after
//   it is deactivated: libjack keeps a client's ports in a list that the client's
//   notification thread walks, unlocked, whenever the server recomputes latencies
//   (only for an active client), and registering or unregistering changes that list;
// - our process callback leaves the port first and the client is deactivated only
//   once no cycle of ours runs (libjack cancels the process thread asynchronously);
//   the port's memory is freed only after that;
// - a client is never closed while the process runs: jack_client_close cancels the
//   notification thread asynchronously, and one cancelled while handling another
//   client's arrival or departure leaves libjack's process-wide synchro mutex locked
//   for good. A port's client is kept, inactive and without ports, for the next port
//   opened under the same client name; the server removes kept clients when the
//   process ends.
//
// Threads: open, destroy, connect and the listings from the owner's thread (one at a
// time per object, never under a lock the input callback takes: destroying an input
// port waits for a running callback). An input port's callback runs on its client's
// process thread. send() from any thread. Opening, destroying and connecting ask the
// server, and wait for as long as it does not answer (a stalled server, one that waits
// for a client that died): the owner's thread must be one that may wait (the plug-in's
// port thread, never a window's).
//
// The server going away (jack_on_shutdown): nothing of that client is touched again
// (libjack crashes on a dead server's client), sends are refused, and its memory is
// kept until the process ends.
//
// Kept clients call back into this code when their server goes away: a shared library
// built with it (the plug-in) stays loaded until the process ends (the editor never
// unloads plug-ins).

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace jack_midi {

// A block on an output port waits in a queue of 16384 bytes, 4 of them for its size
// and one kept free by the ring buffer; a larger block is refused.
inline constexpr std::size_t kMaxBlockBytes = 16379;

class ClientCore;
struct Slot;

// A client without ports: lists the server's MIDI ports, learns when the server goes
// away and, when asked to, hears of MIDI ports coming and going.
class Client {
 public:
  // Told of one MIDI port of the server (any client's, ours included) registered
  // (true) or unregistered (false), by its full name, on libjack's notification
  // thread. It must not call JACK.
  using PortChange = std::function<void(const std::string& fullName, bool registered)>;

  // A client named `name` (JACK numbers a name taken: "name-01") on the running server
  // (JACK_DEFAULT_SERVER); never starts one. nullptr when no server answers.
  //
  // Without `onPortChange` the client is never activated. With it the client is
  // activated without a process callback (so it is not part of the server's cycle and
  // costs nothing per cycle) and without ports (libjack's unlocked port list stays
  // empty), because JACK tells only active clients of ports; `onPortChange` is then
  // called until the client is destroyed. Should the server refuse to activate it, the
  // client lists but hears nothing (watching() is false).
  static std::unique_ptr<Client> open(const std::string& name, PortChange onPortChange = nullptr);
  // Keeps the client for a later open() of the same name and kind; returns once
  // `onPortChange` no longer runs and never will.
  ~Client();
  Client(const Client&) = delete;
  Client& operator=(const Client&) = delete;

  const std::string& name() const;
  // Whether the server went away (set from libjack's thread).
  bool gone() const;
  // Whether port changes are reported (opened with `onPortChange`, and active).
  bool watching() const;

  // Full names ("client:port") of the server's MIDI ports: sources (ports others read
  // from: JACK output ports), destinations, or all, in the server's order.
  enum class Kind { sources, destinations, all };
  std::vector<std::string> ports(Kind kind) const;
  bool hasPort(const std::string& fullName) const;
  // Whether the server has a client of that name (kept ones included).
  bool hasClient(const std::string& name) const;

 private:
  explicit Client(ClientCore* core) : core_(core) {}
  ClientCore* core_;
};

// An input port named `portName` on a client of its own named `clientName`: `onBlock`
// gets every message received, one block each (a System Exclusive message whole, even
// when it arrived in pieces), on the client's process thread.
class InputPort {
 public:
  using OnBlock = std::function<void(std::span<const std::uint8_t>)>;
  // nullptr when no server answers or JACK refuses the port.
  static std::unique_ptr<InputPort> open(const std::string& clientName, const std::string& portName,
                                         OnBlock onBlock);
  // Returns once no callback runs and none will; the port leaves the server.
  ~InputPort();
  InputPort(const InputPort&) = delete;
  InputPort& operator=(const InputPort&) = delete;

  // "client:port".
  const std::string& fullName() const { return fullName_; }
  bool gone() const;
  // Connects the port `source` ("client:port") to this one. false when JACK refuses.
  bool connect(const std::string& source);
  // Leaves the process cycle now: no callback runs once this returns (the port stays
  // until destroyed). Idempotent.
  void stop();

 private:
  InputPort(ClientCore* core, std::string fullName) : core_(core), fullName_(std::move(fullName)) {}
  ClientCore* core_;
  std::string fullName_;
};

// An output port named `portName` on a client of its own: blocks sent go out in the
// next process cycle, whole, in order.
class OutputPort {
 public:
  static std::unique_ptr<OutputPort> open(const std::string& clientName, const std::string& portName);
  ~OutputPort();
  OutputPort(const OutputPort&) = delete;
  OutputPort& operator=(const OutputPort&) = delete;

  const std::string& fullName() const { return fullName_; }
  bool gone() const;
  // Connects this port to `destination` ("client:port"). false when JACK refuses.
  bool connect(const std::string& destination);
  // Queues one block. Waits up to `room` for space when the queue is full. false:
  // empty or larger than kMaxBlockBytes, the server is gone, the port stopped, or still
  // no room.
  bool send(std::span<const std::uint8_t> block, std::chrono::milliseconds room = std::chrono::milliseconds(1000));
  void stop();

 private:
  OutputPort(ClientCore* core, std::string fullName) : core_(core), fullName_(std::move(fullName)) {}
  ClientCore* core_;
  std::string fullName_;
};

}  // namespace jack_midi
