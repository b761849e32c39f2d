/*
 * Turns a CLIENT:PORT text into a target and finds that target in a list of sequencer clients.
 * parseConnectTarget checks only the form; findTarget keeps no state, so it can run again on the
 * same target with a newer list. Ports and client numbers both go through wholeNumber, which
 * limits them to 0 to 255.
 */
#include "sim/control/connect_target.h"

#include <algorithm>
#include <charconv>

namespace sim {
namespace {

std::optional<int> wholeNumber(std::string_view text, int max) {
  int value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || ec != std::errc() || end != text.data() + text.size() || value < 0 || value > max) {
    return std::nullopt;
  }
  return value;
}

}  // namespace

std::optional<ConnectTarget> parseConnectTarget(std::string_view text) {
  const auto colon = text.rfind(':');
  if (colon == std::string_view::npos || colon == 0) return std::nullopt;
  const auto port = wholeNumber(text.substr(colon + 1), 255);
  if (!port) return std::nullopt;
  return ConnectTarget{std::string(text.substr(0, colon)), *port};
}

TargetLookup findTarget(const ConnectTarget& target, const std::vector<SequencerClient>& clients) {
  const auto withPort = [&](const SequencerClient& c) {
    const bool hasPort = std::find(c.ports.begin(), c.ports.end(), target.port) != c.ports.end();
    return hasPort ? TargetLookup{TargetLookup::Result::found, c.number} : TargetLookup{};
  };
  // A client that reads as a number is looked up only by number: "16" without a client 16 is
  // absent, even if some name is "16".
  if (const auto number = wholeNumber(target.client, 255)) {
    for (const auto& c : clients) {
      if (c.number == *number) return withPort(c);
    }
    return {};
  }
  for (const auto& c : clients) {
    if (c.cardId == target.client) return withPort(c);
  }
  const SequencerClient* named = nullptr;
  for (const auto& c : clients) {
    if (c.name != target.client) continue;
    // A second client of that name ends the search, even if just one has the port.
    if (named) return TargetLookup{TargetLookup::Result::ambiguous, -1};
    named = &c;
  }
  return named ? withPort(*named) : TargetLookup{};
}

}  // namespace sim
