#pragma once

// An input from an ALSA sequencer port, on a sequencer client and a thread of our own
// (the client "ferry" with one port "ferry-in", subscribed to the device's port). The
// thread is started when the port opens and always joined when it closes: a device
// that comes and goes a thousand times leaves no thread, stack or client behind.
//
// What arrives is delivered as the backend's blocks: a short message as exactly three
// bytes (padded with 0), a System Exclusive message whole, as the sequencer's pieces
// of it put together (SysExPieces). Nothing is filtered.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "midi_connection/native/midi_backend.h"

namespace midi_connection::linux_backend {

// Puts a System Exclusive message together from the pieces the ALSA sequencer
// delivers it in (each a SysEx event: the first starts with 0xF0, the last ends with
// 0xF7). A whole message is delivered as one block. Memory stays bounded: a message
// that grows past kMaxBlockBytes is delivered in blocks of that size (a partial
// message, which the layers above put together), so a device that never ends its
// message costs no more than one block. A piece that starts with 0xF0 starts a new
// message and drops the unfinished one; a piece outside any message is delivered as
// it came. After lost() (the sequencer dropped events) the unfinished message is
// dropped, and so is the rest of it, up to its 0xF7 or the next 0xF0.
class SysExPieces {
 public:
  static constexpr std::size_t kMaxBlockBytes = 64 * 1024;

  void piece(std::span<const std::uint8_t> bytes, const BlockCallback& deliver);
  void lost();
  // Whether a message is unfinished (also one being skipped).
  bool open() const { return state_ != State::idle; }

 private:
  enum class State { idle, collecting, skipping };
  State state_ = State::idle;
  std::vector<std::uint8_t> message_;
};

class AlsaInputPort final : public BackendInputPort {
 public:
  // Receiving from the sequencer port called `fullName` ("client:port C:P", as the
  // backend lists it), from now until close(); `onBlock` runs on the port's thread.
  // nullptr when the sequencer cannot be opened, the port is no longer there under
  // that name, or it will not let us subscribe.
  static std::unique_ptr<AlsaInputPort> open(const std::string& fullName, BlockCallback onBlock);
  ~AlsaInputPort() override;
  AlsaInputPort(const AlsaInputPort&) = delete;
  AlsaInputPort& operator=(const AlsaInputPort&) = delete;

  // Stops and joins the thread, then closes our client. Always true; a second call
  // does nothing. Not to be called from `onBlock`.
  bool close() override;

 private:
  struct Sequencer;
  explicit AlsaInputPort(std::unique_ptr<Sequencer> sequencer);
  void run();

  std::unique_ptr<Sequencer> sequencer_;
  std::thread thread_;
};

}  // namespace midi_connection::linux_backend
