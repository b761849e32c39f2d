#pragma once

// The read loop that the ALSA announce watch and the ALSA input share: a sequencer
// client's events, read on the calling thread until an eventfd is written.

#include <alsa/asoundlib.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <vector>

namespace midi_connection::linux_backend {

// Reads `seq`'s events until `stop` (an eventfd) is written or the sequencer fails
// (its descriptors would wake the poll at once, again and again): `onEvent(event)` for
// each event, `onLost()` when the sequencer dropped events for want of room.
template <typename OnEvent, typename OnLost>
void readSequencerEvents(snd_seq_t* seq, int stop, OnEvent&& onEvent, OnLost&& onLost) {
  const int count = snd_seq_poll_descriptors_count(seq, POLLIN);
  if (count <= 0) return;
  std::vector<pollfd> fds(static_cast<std::size_t>(count) + 1);
  fds[0] = {stop, POLLIN, 0};
  snd_seq_poll_descriptors(seq, fds.data() + 1, static_cast<unsigned int>(count), POLLIN);
  for (;;) {
    for (pollfd& fd : fds) fd.revents = 0;
    if (poll(fds.data(), fds.size(), -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (fds[0].revents != 0) return;
    for (std::size_t i = 1; i < fds.size(); ++i) {
      if ((fds[i].revents & (POLLERR | POLLNVAL)) != 0) return;
    }
    for (;;) {
      snd_seq_event_t* event = nullptr;
      const int result = snd_seq_event_input(seq, &event);
      if (result == -EAGAIN) break;
      if (result == -ENOSPC) {
        onLost();
        continue;
      }
      if (result < 0 || event == nullptr) break;
      onEvent(*event);
    }
  }
}

// Ends readSequencerEvents on `stop`. An eventfd write of 8 bytes cannot be short;
// should it fail, the loop would never end, and the caller's join would tell.
inline void stopSequencerEvents(int stop) {
  const std::uint64_t one = 1;
  [[maybe_unused]] const ssize_t written = ::write(stop, &one, sizeof one);
}

}  // namespace midi_connection::linux_backend
