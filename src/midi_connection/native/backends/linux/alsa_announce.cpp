#include "midi_connection/native/backends/linux/alsa_announce.h"

#include <alsa/asoundlib.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "midi_connection/native/backends/linux/port_naming.h"

namespace midi_connection::linux_backend {

std::optional<AlsaAnnouncement> announcementOf(int type, int client, int port) {
  using Kind = AlsaAnnouncement::Kind;
  switch (type) {
    case SND_SEQ_EVENT_PORT_START:
      return AlsaAnnouncement{Kind::portStarted, client, port};
    case SND_SEQ_EVENT_PORT_EXIT:
      return AlsaAnnouncement{Kind::portExited, client, port};
    case SND_SEQ_EVENT_CLIENT_START:
      return AlsaAnnouncement{Kind::clientStarted, client, port};
    case SND_SEQ_EVENT_CLIENT_EXIT:
      return AlsaAnnouncement{Kind::clientExited, client, port};
    default:
      return std::nullopt;
  }
}

struct AlsaAnnounceWatch::Sequencer {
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

AlsaAnnounceWatch::AlsaAnnounceWatch(std::unique_ptr<Sequencer> sequencer)
    : sequencer_(std::move(sequencer)), thread_([this] { run(); }) {}

AlsaAnnounceWatch::~AlsaAnnounceWatch() {
  const std::uint64_t one = 1;
  // An eventfd write of 8 bytes cannot be short; should it fail, the thread would
  // never end, so there is nothing better to do than join anyway.
  [[maybe_unused]] const ssize_t written = ::write(sequencer_->stop, &one, sizeof one);
  thread_.join();
}

void AlsaAnnounceWatch::run() {
  snd_seq_t* seq = sequencer_->seq;
  const int count = snd_seq_poll_descriptors_count(seq, POLLIN);
  if (count <= 0) return;
  std::vector<pollfd> fds(static_cast<std::size_t>(count) + 1);
  fds[0] = {sequencer_->stop, POLLIN, 0};
  snd_seq_poll_descriptors(seq, fds.data() + 1, static_cast<unsigned int>(count), POLLIN);
  for (;;) {
    for (pollfd& fd : fds) fd.revents = 0;
    if (poll(fds.data(), fds.size(), -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (fds[0].revents != 0) return;
    for (;;) {
      snd_seq_event_t* event = nullptr;
      const int result = snd_seq_event_input(seq, &event);
      if (result == -EAGAIN) break;
      if (result == -ENOSPC) {
        sequencer_->onAnnouncement(AlsaAnnouncement{});
        continue;
      }
      if (result < 0 || event == nullptr) break;
      if (const auto announcement = announcementOf(event->type, event->data.addr.client, event->data.addr.port)) {
        sequencer_->onAnnouncement(*announcement);
      }
    }
  }
}

}  // namespace midi_connection::linux_backend
