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
#include <string>
#include <string_view>
#include <vector>

namespace midi_connection::rtmidi_backend {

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

}  // namespace midi_connection::rtmidi_backend
