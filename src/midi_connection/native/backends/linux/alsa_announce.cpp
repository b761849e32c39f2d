/*
 * Turns announcements from the ALSA sequencer's system port into callbacks on a dedicated thread.
 * Opening subscribes first and starts the thread last, so news arriving in between waits in the
 * client's input queue. The thread maps each event and drops those that are not about clients or
 * ports; destruction signals the eventfd and joins before the handles are closed.
 */
#include "midi_connection/native/backends/linux/alsa_announce.h"

#include <alsa/asoundlib.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <utility>

#include "midi_connection/native/backends/linux/port_naming.h"
#include "midi_connection/native/backends/linux/sequencer_events.h"

namespace midi_connection::linux_backend {

std::optional<AlsaAnnouncement> announcementOf(int type, int client, int port) {
  using Kind = AlsaAnnouncement::Kind;
  switch (type) {
    case SND_SEQ_EVENT_PORT_START:
      return AlsaAnnouncement{Kind::portStarted, client, port};
    case SND_SEQ_EVENT_PORT_EXIT:
      return AlsaAnnouncement{Kind::portExited, client, port};
    case SND_SEQ_EVENT_CLIENT_START:
      // Client events concern the whole client; the port is passed on as received and identifies
      // nothing.
      return AlsaAnnouncement{Kind::clientStarted, client, port};
    case SND_SEQ_EVENT_CLIENT_EXIT:
      return AlsaAnnouncement{Kind::clientExited, client, port};
    default:
      return std::nullopt;
  }
}

struct AlsaAnnounceWatch::Sequencer {
  // Also cleans up after a half-finished open(), so each handle is checked against its unset
  // value.
  ~Sequencer() {
    if (seq != nullptr) snd_seq_close(seq);
    if (stop >= 0) ::close(stop);
  }
  snd_seq_t* seq = nullptr;
  int stop = -1;  // an eventfd: written once to end the thread
  OnAnnouncement onAnnouncement;
};

std::unique_ptr<AlsaAnnounceWatch> AlsaAnnounceWatch::open(OnAnnouncement onAnnouncement) {
  auto sequencer = std::make_unique<Sequencer>();
  sequencer->onAnnouncement = std::move(onAnnouncement);
  if (snd_seq_open(&sequencer->seq, "default", SND_SEQ_OPEN_INPUT, SND_SEQ_NONBLOCK) < 0) {
    sequencer->seq = nullptr;
    return nullptr;
  }
  snd_seq_set_client_name(sequencer->seq, std::string(kClientName).c_str());
  // Without the subscribe capability other clients cannot connect here; our own subscription below
  // needs only write.
  const int port = snd_seq_create_simple_port(sequencer->seq, "ferry-watch",
                                              SND_SEQ_PORT_CAP_WRITE | SND_SEQ_PORT_CAP_NO_EXPORT,
                                              SND_SEQ_PORT_TYPE_APPLICATION);
  if (port < 0) return nullptr;
  if (snd_seq_connect_from(sequencer->seq, port, SND_SEQ_CLIENT_SYSTEM, SND_SEQ_PORT_SYSTEM_ANNOUNCE) < 0) {
    return nullptr;
  }
  sequencer->stop = eventfd(0, EFD_CLOEXEC);
  if (sequencer->stop < 0) return nullptr;
  return std::unique_ptr<AlsaAnnounceWatch>(new AlsaAnnounceWatch(std::move(sequencer)));
}

// The thread uses sequencer_ at once, so that member must stay declared before thread_.
AlsaAnnounceWatch::AlsaAnnounceWatch(std::unique_ptr<Sequencer> sequencer)
    : sequencer_(std::move(sequencer)), thread_([this] { run(); }) {}

AlsaAnnounceWatch::~AlsaAnnounceWatch() {
  stopSequencerEvents(sequencer_->stop);
  // Joining from the callback would be the thread waiting for itself, so the callback must not
  // destroy the watch.
  thread_.join();
}

void AlsaAnnounceWatch::run() {
  readSequencerEvents(
      sequencer_->seq, sequencer_->stop,
      [this](const snd_seq_event_t& event) {
        // The address is read before the type is known, harmless because other types yield
        // nullopt. A port start at 20:0 becomes {portStarted, 20, 0}.
        if (const auto announcement = announcementOf(event.type, event.data.addr.client, event.data.addr.port)) {
          sequencer_->onAnnouncement(*announcement);
        }
      },
      [this] { sequencer_->onAnnouncement(AlsaAnnouncement{}); });
}

}  // namespace midi_connection::linux_backend
