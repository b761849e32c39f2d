#include "midi_connection/native/backends/linux/alsa_input.h"

#include <alsa/asoundlib.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <string_view>
#include <utility>

#include "midi_connection/native/backends/linux/port_naming.h"
#include "midi_connection/native/backends/linux/sequencer_events.h"

namespace midi_connection::linux_backend {

void SysExPieces::piece(std::span<const std::uint8_t> bytes, const BlockCallback& deliver) {
  if (bytes.empty()) return;
  if (bytes.front() == 0xF0) {
    message_.clear();
    state_ = State::collecting;
  } else if (state_ == State::idle) {
    deliver(bytes);
    return;
  }
  const bool ends = bytes.back() == 0xF7;
  if (state_ == State::skipping) {
    if (ends) state_ = State::idle;
    return;
  }
  while (!bytes.empty()) {
    const std::size_t room = kMaxBlockBytes - message_.size();
    const std::size_t taken = std::min(room, bytes.size());
    message_.insert(message_.end(), bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(taken));
    bytes = bytes.subspan(taken);
    // A full block goes up as part of the message, unless it is the message's end.
    if (message_.size() == kMaxBlockBytes && !(bytes.empty() && ends)) {
      deliver(message_);
      message_.clear();
    }
  }
  if (ends) {
    if (!message_.empty()) deliver(message_);
    message_.clear();
    state_ = State::idle;
  }
}

void SysExPieces::lost() {
  message_.clear();
  if (state_ == State::collecting) state_ = State::skipping;
}

namespace {

// A short message as the backend delivers it: exactly three bytes, padded with 0.
void deliverShort(const BlockCallback& onBlock, std::span<const std::uint8_t> message) {
  if (message.size() >= 3) {
    onBlock(message);
    return;
  }
  std::array<std::uint8_t, 3> padded{};
  std::copy(message.begin(), message.end(), padded.begin());
  onBlock(padded);
}

// "C:P" as numbers.
bool parseAddress(std::string_view address, int& client, int& port) {
  const std::size_t colon = address.find(':');
  if (colon == std::string_view::npos) return false;
  const std::string_view c = address.substr(0, colon);
  const std::string_view p = address.substr(colon + 1);
  return std::from_chars(c.data(), c.data() + c.size(), client).ec == std::errc{} &&
         std::from_chars(p.data(), p.data() + p.size(), port).ec == std::errc{};
}

// The full name the backend lists the port at client:port under, as RtMidi forms it;
// empty when there is no such port.
std::string fullNameAt(snd_seq_t* seq, int client, int port) {
  snd_seq_client_info_t* clientInfo = nullptr;
  snd_seq_port_info_t* portInfo = nullptr;
  snd_seq_client_info_alloca(&clientInfo);
  snd_seq_port_info_alloca(&portInfo);
  if (snd_seq_get_any_client_info(seq, client, clientInfo) < 0) return {};
  if (snd_seq_get_any_port_info(seq, client, port, portInfo) < 0) return {};
  return std::string(snd_seq_client_info_get_name(clientInfo)) + ":" + snd_seq_port_info_get_name(portInfo) + " " +
         std::to_string(client) + ":" + std::to_string(port);
}

}  // namespace

struct AlsaInputPort::Sequencer {
  ~Sequencer() {
    if (coder != nullptr) snd_midi_event_free(coder);
    if (seq != nullptr) snd_seq_close(seq);
    if (stop >= 0) ::close(stop);
  }
  snd_seq_t* seq = nullptr;
  snd_midi_event_t* coder = nullptr;  // sequencer events back into MIDI bytes
  int stop = -1;                      // an eventfd: written once to end the thread
  BlockCallback onBlock;
};

std::unique_ptr<AlsaInputPort> AlsaInputPort::open(const std::string& fullName, BlockCallback onBlock) {
  int client = 0;
  int port = 0;
  if (!parseAddress(alsaAddress(fullName), client, port)) return nullptr;
  auto sequencer = std::make_unique<Sequencer>();
  sequencer->onBlock = std::move(onBlock);
  if (snd_seq_open(&sequencer->seq, "default", SND_SEQ_OPEN_INPUT, SND_SEQ_NONBLOCK) < 0) {
    sequencer->seq = nullptr;
    return nullptr;
  }
  snd_seq_t* seq = sequencer->seq;
  snd_seq_set_client_name(seq, std::string(kClientName).c_str());
  // Another port may have taken the address since it was listed.
  if (fullNameAt(seq, client, port) != fullName) return nullptr;
  const int own = snd_seq_create_simple_port(seq, std::string(kInputPortName).c_str(),
                                             SND_SEQ_PORT_CAP_WRITE | SND_SEQ_PORT_CAP_SUBS_WRITE,
                                             SND_SEQ_PORT_TYPE_MIDI_GENERIC | SND_SEQ_PORT_TYPE_APPLICATION);
  if (own < 0) return nullptr;
  if (snd_midi_event_new(16, &sequencer->coder) < 0) {
    sequencer->coder = nullptr;
    return nullptr;
  }
  // Every message with its status byte: each is delivered alone.
  snd_midi_event_no_status(sequencer->coder, 1);
  sequencer->stop = eventfd(0, EFD_CLOEXEC);
  if (sequencer->stop < 0) return nullptr;
  if (snd_seq_connect_from(seq, own, client, port) < 0) return nullptr;
  return std::unique_ptr<AlsaInputPort>(new AlsaInputPort(std::move(sequencer)));
}

AlsaInputPort::AlsaInputPort(std::unique_ptr<Sequencer> sequencer)
    : sequencer_(std::move(sequencer)), thread_([this] { run(); }) {}

AlsaInputPort::~AlsaInputPort() { close(); }

bool AlsaInputPort::close() {
  if (!thread_.joinable()) return true;
  stopSequencerEvents(sequencer_->stop);
  thread_.join();
  // Our client goes, and with it its port and subscription.
  sequencer_.reset();
  return true;
}

void AlsaInputPort::run() {
  Sequencer& sequencer = *sequencer_;
  const BlockCallback& onBlock = sequencer.onBlock;
  SysExPieces sysEx;
  std::array<std::uint8_t, 16> decoded{};
  readSequencerEvents(
      sequencer.seq, sequencer.stop,
      [&](const snd_seq_event_t& event) {
        if (event.type == SND_SEQ_EVENT_SYSEX) {
          if (snd_seq_ev_is_variable(&event) && event.data.ext.ptr != nullptr) {
            sysEx.piece({static_cast<const std::uint8_t*>(event.data.ext.ptr), event.data.ext.len}, onBlock);
          }
          return;
        }
        // Not MIDI (the sequencer's news of our subscription): nothing decoded.
        const long length = snd_midi_event_decode(sequencer.coder, decoded.data(), decoded.size(), &event);
        if (length > 0) deliverShort(onBlock, std::span(decoded).first(static_cast<std::size_t>(length)));
      },
      [&] { sysEx.lost(); });
}

}  // namespace midi_connection::linux_backend
