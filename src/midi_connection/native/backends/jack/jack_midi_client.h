#pragma once

// A JACK client with MIDI ports that open and close safely while the client runs: the
// one way this project talks MIDI on JACK (the plug-in's Linux backend, mirel-sim and
// the tests' stand-ins for the device and the editor).
//
// Why not RtMidi on JACK: RtMidi 5.0 gives every port a client of its own and, when
// the port goes, frees the port's queue while that client's process thread may still
// be reading it (see the plug-in's README). Here:
// - a port leaves the process thread's table first; it is unregistered and its memory
//   freed only once the process thread has finished every cycle that could have seen
//   it;
// - a client is never closed while the process runs: when its last owner lets go it is
//   deactivated (its process thread joined, after our callback is out of the table)
//   and kept, without ports, for the next open() of the same name. jack_client_close
//   cancels the client's notification thread asynchronously, and one cancelled while
//   handling another client's arrival or departure leaves libjack's process-wide
//   synchro mutex locked: every later client open, close or notification of the
//   process then waits forever. The server removes the kept clients when the process
//   ends.

// Threads:
// - open, close (destroying a port), connect, the listings and stop(): one thread at
//   a time (the owner's thread). They never run under a lock the block callback
//   takes: closing an input port waits for a running callback.
// - An input port's callback runs on the client's process thread, one block per
//   received MIDI message.
// - send() from any thread (sends to one port are serialised).
//
// The server going away (jack_on_shutdown): the client and its ports are left as they
// are, never closed or unregistered (libjack crashes on a dead server's client), sends
// are refused, and the memory is kept until the process ends.
//
// Kept clients call back into this code when their server goes away: a shared library
// built with it (the plug-in) stays loaded until the process ends (the editor never
// unloads plug-ins).

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace jack_midi {

// A block on an output port waits in a queue of 16384 bytes, 4 of them for its size
// and one kept free by the ring buffer; a larger block is refused.
inline constexpr std::size_t kMaxBlockBytes = 16379;

class ClientCore;

// An input port: `onBlock` gets every message received, one block each (a System
// Exclusive message whole, even when it arrived in pieces). Destroying the port
// returns once no callback runs and none will.
class InputPort {
 public:
  ~InputPort();
  InputPort(const InputPort&) = delete;
  InputPort& operator=(const InputPort&) = delete;
  // "client:port".
  const std::string& fullName() const { return fullName_; }

 private:
  friend class Client;
  InputPort(std::shared_ptr<ClientCore> core, int slot, std::string fullName);
  std::shared_ptr<ClientCore> core_;
  int slot_;
  std::string fullName_;
};

// An output port: blocks sent go out in the next process cycle, whole, in order.
class OutputPort {
 public:
  ~OutputPort();
  OutputPort(const OutputPort&) = delete;
  OutputPort& operator=(const OutputPort&) = delete;
  const std::string& fullName() const { return fullName_; }

  // Queues one block. Waits up to `room` for space in the queue when it is full.
  // false: empty or larger than kMaxBlockBytes, the server is gone, or still no room.
  bool send(std::span<const std::uint8_t> block, std::chrono::milliseconds room = std::chrono::milliseconds(1000));

 private:
  friend class Client;
  OutputPort(std::shared_ptr<ClientCore> core, int slot, std::string fullName);
  std::shared_ptr<ClientCore> core_;
  int slot_;
  std::string fullName_;
};

class Client {
 public:
  using OnBlock = std::function<void(std::span<const std::uint8_t>)>;

  // Opens and activates a client named `name` (JACK numbers a name already taken:
  // "name-01") on the running server (JACK_DEFAULT_SERVER), or takes back one this
  // process opened under that name before; never starts a server. nullptr when no
  // server answers.
  static std::unique_ptr<Client> open(const std::string& name);
  // Stops the client (see stop()). Ports still open keep the client; once the last
  // goes, the client is kept for the next open() of its name (never closed, see above).
  ~Client();
  Client(const Client&) = delete;
  Client& operator=(const Client&) = delete;

  // The name JACK gave the client.
  const std::string& name() const;
  // Whether the server went away (set from libjack's thread).
  bool gone() const;

  // Registers a port named `shortName`; nullptr when JACK refuses (a name taken, the
  // server gone). The port may outlive the Client object.
  std::unique_ptr<InputPort> openInput(const std::string& shortName, OnBlock onBlock);
  std::unique_ptr<OutputPort> openOutput(const std::string& shortName);

  // Connects the client's port `own` to the port `other` ("client:port") in the
  // direction the port's kind gives. false when JACK refuses.
  bool connect(const InputPort& own, const std::string& other);
  bool connect(const OutputPort& own, const std::string& other);

  // Full names of the MIDI ports of the server: sources (ports others read from: JACK
  // output ports) or destinations, in the server's order.
  enum class Kind { sources, destinations, all };
  std::vector<std::string> ports(Kind kind) const;
  bool hasPort(const std::string& fullName) const;
  // Whether the server has a client of that name (ours, kept ones included).
  bool hasClient(const std::string& name) const;

  // Ends the client's part in the process cycle: no callback runs once this returns,
  // output ports fall silent and the process thread is gone (ports still registered
  // stay until they are destroyed). Idempotent.
  void stop();

 private:
  explicit Client(std::shared_ptr<ClientCore> core) : core_(std::move(core)) {}
  std::shared_ptr<ClientCore> core_;
};

}  // namespace jack_midi
