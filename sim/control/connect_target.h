#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sim {

// The ALSA sequencer port mirel-sim sits behind with --connect CLIENT:PORT, such as a
// USB gadget's port: the device's side of a cable that the kernel shows to the
// computer as the device's own port. CLIENT is a client number, the id of the sound
// card the client belongs to (two USB gadgets both have a client "f_midi"; their cards
// have ids of their own), or a client name.
struct ConnectTarget {
  std::string client;
  int port = 0;
  bool operator==(const ConnectTarget&) const = default;
};

// "f_midi:2", "mirelgadget:0", "16:1"; none for text without a client, or a port that
// is not a whole number from 0 to 255. The client is what comes before the last colon.
std::optional<ConnectTarget> parseConnectTarget(std::string_view text);

// One client of the ALSA sequencer, as the simulator sees it when it looks for its
// target.
struct SequencerClient {
  int number = 0;
  std::string name;
  std::optional<std::string> cardId;  // for a sound card's client: the card's id
  std::vector<int> ports;
};

struct TargetLookup {
  enum class Result {
    found,     // `client` is the target's client number, and it has the port
    absent,    // no such client, or it has no such port (yet)
    ambiguous  // several clients have that name and none has a card of that id
  };
  Result result = Result::absent;
  int client = -1;
  bool operator==(const TargetLookup&) const = default;
};

// Which of `clients` `target` names. Tried in this order: a number names the client
// of that number; a card id the client of that card; a name the one client of that
// name.
TargetLookup findTarget(const ConnectTarget& target, const std::vector<SequencerClient>& clients);

}  // namespace sim
