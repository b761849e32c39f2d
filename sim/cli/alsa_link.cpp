#include "sim/cli/alsa_link.h"

#include <alsa/asoundlib.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <fstream>
#include <utility>

namespace sim {
namespace {

// While the target is not there, or refused the link, the link looks again this
// often, besides on the sequencer's news: a refusal is not news.
constexpr int kLookAgainMs = 1000;

// Events the sequencer holds for us until the link's thread reads them, in cells of
// 28 bytes; a SysEx piece of 256 bytes takes about ten. The default (200 cells, about
// 5 KB) overflows when a dump of several KB comes in at USB speed, losing pieces;
// this is the most the sequencer allows.
constexpr std::size_t kInputPoolCells = 2000;

bool isAnnouncement(const snd_seq_event_t& event) {
  return event.source.client == SND_SEQ_CLIENT_SYSTEM && event.source.port == SND_SEQ_PORT_SYSTEM_ANNOUNCE;
}

// The id of sound card number `card` as the kernel lists it. Read from /proc rather
// than through a control handle: a card that is going away (the gadget unplugged)
// would make alsa-lib complain on standard error.
std::optional<std::string> cardId(int card) {
  if (card < 0) return std::nullopt;
  std::ifstream file("/proc/asound/card" + std::to_string(card) + "/id");
  std::string id;
  if (!std::getline(file, id) || id.empty()) return std::nullopt;
  return id;
}

}  // namespace

struct AlsaLink::Sequencer {
  ~Sequencer() {
    if (decoder != nullptr) snd_midi_event_free(decoder);
    if (encoder != nullptr) snd_midi_event_free(encoder);
    if (seq != nullptr) snd_seq_close(seq);
    if (stop >= 0) ::close(stop);
  }
  snd_seq_t* seq = nullptr;
  int port = -1;
  int stop = -1;  // an eventfd: written once to end the thread
  // Short messages only: SysEx goes out as it is (see send).
  snd_midi_event_t* encoder = nullptr;
  snd_midi_event_t* decoder = nullptr;
};

std::unique_ptr<AlsaLink> AlsaLink::open(const std::string& clientName, ConnectTarget target, OnBlock onBlock,
                                         OnNews onNews, std::string& error) {
  auto sequencer = std::make_unique<Sequencer>();
  const auto refuse = [&](const std::string& what, int code) {
    error = what + ": " + snd_strerror(code);
    return nullptr;
  };
  int result = snd_seq_open(&sequencer->seq, "default", SND_SEQ_OPEN_DUPLEX, SND_SEQ_NONBLOCK);
  if (result < 0) {
    sequencer->seq = nullptr;
    return refuse("the ALSA sequencer cannot be opened", result);
  }
  snd_seq_set_client_name(sequencer->seq, clientName.c_str());
  if ((result = snd_seq_set_client_pool_input(sequencer->seq, kInputPoolCells)) < 0) {
    return refuse("the ALSA sequencer refuses an input pool of " + std::to_string(kInputPoolCells) + " events", result);
  }
  // READ and WRITE let events leave and reach the port; without SUBS_READ and
  // SUBS_WRITE nobody else can subscribe it and no one lists it as a MIDI port, and
  // NO_EXPORT keeps third parties from connecting it for others.
  sequencer->port = snd_seq_create_simple_port(
      sequencer->seq, clientName.c_str(), SND_SEQ_PORT_CAP_READ | SND_SEQ_PORT_CAP_WRITE | SND_SEQ_PORT_CAP_NO_EXPORT,
      SND_SEQ_PORT_TYPE_MIDI_GENERIC | SND_SEQ_PORT_TYPE_APPLICATION);
  if (sequencer->port < 0) return refuse("the ALSA sequencer refuses the simulator's port", sequencer->port);
  // The sequencer's news of clients and ports coming and going, rather than listing
  // every client every 100 ms: a gadget unplugged or back is seen at once, and an idle
  // simulator costs nothing.
  result = snd_seq_connect_from(sequencer->seq, sequencer->port, SND_SEQ_CLIENT_SYSTEM, SND_SEQ_PORT_SYSTEM_ANNOUNCE);
  if (result < 0) return refuse("the ALSA sequencer's announcements cannot be read", result);
  if ((result = snd_midi_event_new(16, &sequencer->encoder)) < 0) return refuse("no MIDI encoder", result);
  if ((result = snd_midi_event_new(16, &sequencer->decoder)) < 0) return refuse("no MIDI decoder", result);
  snd_midi_event_no_status(sequencer->encoder, 1);
  snd_midi_event_no_status(sequencer->decoder, 1);
  sequencer->stop = eventfd(0, EFD_CLOEXEC);
  if (sequencer->stop < 0) return refuse("no eventfd", -errno);
  return std::unique_ptr<AlsaLink>(
      new AlsaLink(std::move(sequencer), clientName, std::move(target), std::move(onBlock), std::move(onNews)));
}

AlsaLink::AlsaLink(std::unique_ptr<Sequencer> sequencer, std::string clientName, ConnectTarget target,
                   OnBlock onBlock, OnNews onNews)
    : sequencer_(std::move(sequencer)),
      clientName_(std::move(clientName)),
      target_(std::move(target)),
      onBlock_(std::move(onBlock)),
      onNews_(std::move(onNews)) {
  // The first look before anything else, so describe() already knows whether the
  // target is there.
  look();
  thread_ = std::thread([this] { run(); });
}

AlsaLink::~AlsaLink() {
  const std::uint64_t one = 1;
  // An eventfd write of 8 bytes cannot be short; should it fail, the thread would
  // never end, so there is nothing better to do than join anyway.
  [[maybe_unused]] const ssize_t written = ::write(sequencer_->stop, &one, sizeof one);
  thread_.join();
}

void AlsaLink::run() {
  snd_seq_t* seq = sequencer_->seq;
  std::vector<pollfd> fds;
  {
    std::lock_guard lock(mutex_);
    const int count = snd_seq_poll_descriptors_count(seq, POLLIN);
    if (count <= 0) return;
    fds.resize(static_cast<std::size_t>(count) + 1);
    snd_seq_poll_descriptors(seq, fds.data() + 1, static_cast<unsigned int>(count), POLLIN);
  }
  fds[0] = {sequencer_->stop, POLLIN, 0};
  for (;;) {
    for (pollfd& fd : fds) fd.revents = 0;
    const bool waiting = [&] {
      std::lock_guard lock(mutex_);
      return connectedClient_ < 0;
    }();
    const int ready = poll(fds.data(), fds.size(), waiting ? kLookAgainMs : -1);
    if (ready < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (fds[0].revents != 0) return;
    bool lookAgain = ready == 0;
    handleEvents(lookAgain);
    if (lookAgain) look();
  }
}

void AlsaLink::handleEvents(bool& lookAgain) {
  std::lock_guard lock(mutex_);
  for (;;) {
    snd_seq_event_t* event = nullptr;
    const int result = snd_seq_event_input(sequencer_->seq, &event);
    if (result == -EAGAIN) return;
    if (result == -ENOSPC) {
      // Our queue overflowed: news may be lost, so look afresh.
      lookAgain = true;
      continue;
    }
    if (result < 0 || event == nullptr) return;
    if (isAnnouncement(*event)) {
      const snd_seq_addr_t& address = event->data.addr;
      switch (event->type) {
        case SND_SEQ_EVENT_CLIENT_EXIT:
        case SND_SEQ_EVENT_PORT_EXIT:
          // The target's client or port went: its client number may come back for a
          // new client before we look, so it is lost whatever a look then finds.
          if (address.client == connectedClient_ &&
              (event->type == SND_SEQ_EVENT_CLIENT_EXIT || address.port == target_.port)) {
            onNews_("lost " + connectedName_ + "; waiting for it to come back");
            connectedClient_ = -1;
          }
          lookAgain = true;
          break;
        case SND_SEQ_EVENT_CLIENT_START:
        case SND_SEQ_EVENT_PORT_START:
        case SND_SEQ_EVENT_CLIENT_CHANGE:
          lookAgain = true;
          break;
        default:
          break;
      }
    } else if (event->source.client == connectedClient_ && event->source.port == target_.port) {
      deliver(event);
    }
  }
}

void AlsaLink::deliver(const void* raw) {
  const auto* event = static_cast<const snd_seq_event_t*>(raw);
  std::vector<int> block;
  if (event->type == SND_SEQ_EVENT_SYSEX) {
    // A piece of a SysEx message, as the kernel's MIDI bridge cuts them; the
    // responder puts the pieces together.
    const auto* bytes = static_cast<const unsigned char*>(event->data.ext.ptr);
    block.assign(bytes, bytes + event->data.ext.len);
  } else {
    unsigned char bytes[16];
    const long n = snd_midi_event_decode(sequencer_->decoder, bytes, sizeof bytes, event);
    if (n > 0) block.assign(bytes, bytes + n);
  }
  if (!block.empty()) onBlock_(std::move(block));
}

std::vector<SequencerClient> AlsaLink::clients() const {
  snd_seq_t* seq = sequencer_->seq;
  const int self = snd_seq_client_id(seq);
  std::vector<SequencerClient> found;
  snd_seq_client_info_t* client = nullptr;
  snd_seq_port_info_t* port = nullptr;
  snd_seq_client_info_alloca(&client);
  snd_seq_port_info_alloca(&port);
  snd_seq_client_info_set_client(client, -1);
  while (snd_seq_query_next_client(seq, client) >= 0) {
    SequencerClient c;
    c.number = snd_seq_client_info_get_client(client);
    if (c.number == self) continue;
    c.name = snd_seq_client_info_get_name(client);
    c.cardId = cardId(snd_seq_client_info_get_card(client));
    snd_seq_port_info_set_client(port, c.number);
    snd_seq_port_info_set_port(port, -1);
    while (snd_seq_query_next_port(seq, port) >= 0) c.ports.push_back(snd_seq_port_info_get_port(port));
    found.push_back(std::move(c));
  }
  return found;
}

void AlsaLink::look() {
  std::lock_guard lock(mutex_);
  snd_seq_t* seq = sequencer_->seq;
  const auto all = clients();
  const TargetLookup lookup = findTarget(target_, all);
  const std::string wanted = target_.client + ":" + std::to_string(target_.port);
  if (connectedClient_ >= 0) {
    if (lookup.result == TargetLookup::Result::found && lookup.client == connectedClient_) return;
    // Another client answers to the name now (the old one went without our hearing
    // it): let go of the old one first.
    snd_seq_disconnect_from(seq, sequencer_->port, connectedClient_, target_.port);
    snd_seq_disconnect_to(seq, sequencer_->port, connectedClient_, target_.port);
    onNews_("lost " + connectedName_ + "; waiting for it to come back");
    connectedClient_ = -1;
  }
  const auto sayOnce = [&](std::string news) {
    if (news == lastNews_) return;
    lastNews_ = news;
    onNews_(std::move(news));
  };
  if (lookup.result == TargetLookup::Result::ambiguous) {
    sayOnce("several clients are called " + target_.client +
            ": name the target by the id of its sound card or by its client number");
    return;
  }
  if (lookup.result != TargetLookup::Result::found) return;
  std::string name = wanted;
  for (const auto& c : all) {
    if (c.number != lookup.client) continue;
    name = c.name + " " + std::to_string(c.number) + ":" + std::to_string(target_.port);
    if (c.cardId) name += " (card " + *c.cardId + ")";
  }
  int result = snd_seq_connect_from(seq, sequencer_->port, lookup.client, target_.port);
  if (result >= 0) {
    result = snd_seq_connect_to(seq, sequencer_->port, lookup.client, target_.port);
    if (result < 0) snd_seq_disconnect_from(seq, sequencer_->port, lookup.client, target_.port);
  }
  if (result < 0) {
    sayOnce("cannot connect to " + name + ": " + snd_strerror(result) + "; trying again");
    return;
  }
  connectedClient_ = lookup.client;
  connectedName_ = name;
  lastNews_.clear();
  snd_midi_event_reset_decode(sequencer_->decoder);
  onNews_("connected to " + name);
}

void AlsaLink::send(const std::vector<int>& block) {
  std::lock_guard lock(mutex_);
  if (connectedClient_ < 0 || block.empty()) return;
  snd_seq_t* seq = sequencer_->seq;
  const auto output = [&](snd_seq_event_t& event) {
    snd_seq_ev_set_source(&event, static_cast<unsigned char>(sequencer_->port));
    snd_seq_ev_set_subs(&event);
    snd_seq_ev_set_direct(&event);
    // Straight to the sequencer, not through alsa-lib's output buffer: it makes room
    // for an event of any length, so a dump of several KB needs no buffer sized for
    // it, and nothing is left waiting to be drained. A refusal loses the event, as
    // on a cable nobody holds.
    snd_seq_event_output_direct(seq, &event);
  };
  // A SysEx message leaves as one event with its bytes as they are, whatever its
  // length, also the start of one that never ends (a fault the device can be told
  // to make); everything else through the encoder, which makes events of short
  // messages and loses stray data bytes, as any MIDI port does.
  std::vector<unsigned char> sysex;
  const auto flushSysEx = [&] {
    if (sysex.empty()) return;
    snd_seq_event_t event;
    snd_seq_ev_clear(&event);
    // snd_seq_ev_set_sysex, without its conversions of int to the flags byte.
    event.type = SND_SEQ_EVENT_SYSEX;
    event.flags = static_cast<unsigned char>((event.flags & ~SND_SEQ_EVENT_LENGTH_MASK) | SND_SEQ_EVENT_LENGTH_VARIABLE);
    event.data.ext.len = static_cast<unsigned int>(sysex.size());
    event.data.ext.ptr = sysex.data();
    output(event);
    sysex.clear();
  };
  snd_midi_event_reset_encode(sequencer_->encoder);
  for (const int value : block) {
    const auto byte = static_cast<unsigned char>(value & 0xFF);
    if (byte == 0xF0) {
      flushSysEx();
      sysex.push_back(byte);
      continue;
    }
    if (!sysex.empty()) {
      // Real-time bytes may come inside a message; another status byte ends it.
      if (byte < 0x80 || byte >= 0xF8 || byte == 0xF7) {
        sysex.push_back(byte);
        if (byte == 0xF7) flushSysEx();
        continue;
      }
      flushSysEx();
    }
    snd_seq_event_t event;
    snd_seq_ev_clear(&event);
    if (snd_midi_event_encode_byte(sequencer_->encoder, byte, &event) == 1) output(event);
  }
  flushSysEx();
}

std::string AlsaLink::describe() const {
  std::lock_guard lock(mutex_);
  const std::string where = target_.client + ":" + std::to_string(target_.port);
  return "ALSA: client " + clientName_ + " behind " + where + ", " +
         (connectedClient_ >= 0 ? "now " + connectedName_ : std::string("not there yet"));
}

}  // namespace sim
