#pragma once

// How the RtMidi backend names the ports it lists, and recognises its own.
//
// A port's name is RtMidi's full port name: "client:port" on JACK, "client:port
// C:P" on the ALSA sequencer (C:P being the client and port numbers). The handle id
// is that name, so it stays the same while the port exists and does not shift when
// other ports come and go (RtMidi's port numbers do). Two listed ports with the same
// full name (the same name in both APIs) are told apart by a number: the first is
// "name", the next "name#2", and so on; a port keeps its number while it stays
// listed.

#include <compare>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace midi_connection::linux_backend {

enum class Api { alsa, jack };

// The plug-in's own clients and ports (the local end of an open port). No part of
// these names contains "Mirel", so they can never be taken for the device.
inline constexpr std::string_view kClientName = "ferry";
inline constexpr std::string_view kInputPortName = "ferry-in";
inline constexpr std::string_view kOutputPortName = "ferry-out";

// True for a port made by this plug-in (in this or another process): its client is
// "ferry" or "ferry-<digits>" (JACK numbers clients whose name is taken) and its port
// name starts with "ferry-". Such ports are never listed or counted.
bool isOwnPort(std::string_view fullName);

struct ListedPort {
  Api api = Api::alsa;
  std::string fullName;
};

// The ALSA sequencer address "C:P" at the end of an ALSA port's full name; empty when
// the name does not end with one.
std::string_view alsaAddress(std::string_view fullName);

// How many times a port has gone, per port: JACK ports by full name, ALSA ports by
// address ("C:P"). A device plugged in again comes back under the same name (ALSA
// reuses its client number, JACK even the port's id), but it is another port, and the
// editor must not take it for the one it had open: a port that has gone n times before
// lists with "+n" after its interface path ("Mirel:Editor+1"). The system's own
// notifications count it (JACK's port registration callback, the ALSA sequencer's
// announce port); where none came, ports keep the plain name.
//
// JACK tells of a port's unregistration while the port is still in the server's list,
// and the server takes a while to let go of all the ports of a client that died (longer
// still after it stalled). Such a port is leaving: it is not listed, or it would list as
// a new port (the next suffix) of a device that has gone, a leftover that could be taken
// for half of a device just plugged in. It is listed again once registered again.
//
// Any thread (the notifications come on the system's thread). Remembers at most
// kMaxRemembered ports; beyond that it forgets them all, so that a port still open
// may be seen once as gone and come back, and a leaving one listed.
class PortIncarnations {
 public:
  static constexpr std::size_t kMaxRemembered = 4096;

  // The port went; with `leaving`, the system told before taking it off its list.
  void gone(Api api, std::string_view key, bool leaving = false);
  // The port was registered (again): no longer leaving.
  void arrived(Api api, std::string_view key);
  // Every port of `api` now listed is there (a new server: the leaving ones were the
  // old server's).
  void allArrived(Api api);
  // "" for a port that has never gone, "+n" for one gone n times.
  std::string suffix(Api api, std::string_view key) const;
  // Whether a port of that key still listed is one on its way out.
  bool leaving(Api api, std::string_view key) const;
  // What a port of that key listed now lists with (suffix()), read in one go with its
  // leaving: none while it is leaving.
  std::optional<std::string> listedSuffix(Api api, std::string_view key) const;

 private:
  mutable std::mutex mutex_;
  std::map<std::pair<Api, std::string>, int, std::less<>> gone_;
  std::set<std::pair<Api, std::string>, std::less<>> leaving_;
};

// Numbers ports with equal full names within one direction.
class DuplicateNumbering {
 public:
  // The interface path of each port, in the order given: "" for a port numbered 1,
  // "#n" for number n.
  std::vector<std::string> assign(const std::vector<ListedPort>& ports);

 private:
  struct Key {
    Api api;
    std::string fullName;
    int occurrence;  // among ports of the same API with this name, 0-based
    auto operator<=>(const Key&) const = default;
  };
  std::map<Key, int> numbers_;  // of the last listing
};

}  // namespace midi_connection::linux_backend
