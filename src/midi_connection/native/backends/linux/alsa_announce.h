#pragma once

// The ALSA sequencer's own news of clients and ports coming and going: a sequencer
// client of ours ("ferry", with one port "ferry-watch" that nobody else sees) reads the
// system's announce port (0:1) on a thread of its own.

#include <functional>
#include <memory>
#include <optional>
#include <thread>

namespace midi_connection::linux_backend {

struct AlsaAnnouncement {
  enum class Kind {
    portStarted,
    portExited,
    clientStarted,
    clientExited,
    // The sequencer's queue for us overflowed: announcements were lost.
    lost,
  };
  Kind kind = Kind::lost;
  int client = 0;
  int port = 0;
};

// What an ALSA sequencer event of `type` with the address `client`:`port` announces;
// none for other events.
std::optional<AlsaAnnouncement> announcementOf(int type, int client, int port);

class AlsaAnnounceWatch {
 public:
  using OnAnnouncement = std::function<void(const AlsaAnnouncement&)>;

  // Listening from now on; `onAnnouncement` runs on the watch's thread. nullptr when
  // the sequencer cannot be opened or will not let us read the announce port.
  static std::unique_ptr<AlsaAnnounceWatch> open(OnAnnouncement onAnnouncement);
  // Returns once the thread has ended: no call runs afterwards.
  ~AlsaAnnounceWatch();
  AlsaAnnounceWatch(const AlsaAnnounceWatch&) = delete;
  AlsaAnnounceWatch& operator=(const AlsaAnnounceWatch&) = delete;

 private:
  struct Sequencer;
  explicit AlsaAnnounceWatch(std::unique_ptr<Sequencer> sequencer);
  void run();

  std::unique_ptr<Sequencer> sequencer_;
  std::thread thread_;
};

}  // namespace midi_connection::linux_backend
