/*
 * Turns raw port names into stable handles: it filters out the plug-in's own ports and works out
 * the "#n" and "+n" endings that tell ports apart. A listing drops own ports first, then takes
 * "#n" from DuplicateNumbering and appends "+n" from PortIncarnations, looked up by alsaAddress()
 * for ALSA and by full name for JACK. PortIncarnations is fed by notification threads while
 * listings read it, so its methods each hold its mutex. DuplicateNumbering has no lock and carries
 * state from one listing to the next, so its calls must not overlap.
 */
#include "midi_connection/native/backends/linux/port_naming.h"

#include <algorithm>
#include <set>

namespace midi_connection::linux_backend {

// Splits at the first colon. "ferry:ferry-in" and "ferry-12:ferry-out" match; "ferry-:ferry-in",
// "ferryboat:ferry-in" and a name without a colon do not.
bool isOwnPort(std::string_view fullName) {
  const std::size_t colon = fullName.find(':');
  if (colon == std::string_view::npos) return false;
  const std::string_view client = fullName.substr(0, colon);
  const std::string_view port = fullName.substr(colon + 1);
  if (!client.starts_with(kClientName)) return false;
  std::string_view suffix = client.substr(kClientName.size());
  if (!suffix.empty()) {
    if (suffix.front() != '-' || suffix.size() == 1) return false;
    suffix.remove_prefix(1);
    if (!std::all_of(suffix.begin(), suffix.end(), [](char c) { return c >= '0' && c <= '9'; })) return false;
  }
  return port.starts_with("ferry-");
}

// "Synth:Out 1 20:0" gives "20:0". The result is a view into `fullName`, so it must not outlive
// that string.
std::string_view alsaAddress(std::string_view fullName) {
  const std::size_t space = fullName.rfind(' ');
  if (space == std::string_view::npos) return {};
  const std::string_view address = fullName.substr(space + 1);
  const std::size_t colon = address.find(':');
  const auto digits = [](std::string_view part) {
    return !part.empty() && std::all_of(part.begin(), part.end(), [](char c) { return c >= '0' && c <= '9'; });
  };
  if (colon == std::string_view::npos || !digits(address.substr(0, colon)) || !digits(address.substr(colon + 1))) {
    return {};
  }
  return address;
}

void PortIncarnations::gone(Api api, std::string_view key, bool leaving) {
  std::lock_guard lock(mutex_);
  std::pair<Api, std::string> port(api, std::string(key));
  if (leaving) {
    // Cleared before inserting, so the port now leaving is remembered even when the set was full.
    if (leaving_.size() >= kMaxRemembered) leaving_.clear();
    leaving_.insert(port);
  }
  auto found = gone_.find(port);
  if (found != gone_.end()) {
    ++found->second;
    return;
  }
  if (gone_.size() >= kMaxRemembered) gone_.clear();
  gone_.emplace(std::move(port), 1);
}

void PortIncarnations::arrived(Api api, std::string_view key) {
  std::lock_guard lock(mutex_);
  const auto found = leaving_.find(std::pair(api, std::string(key)));
  if (found != leaving_.end()) leaving_.erase(found);
}

void PortIncarnations::allArrived(Api api) {
  std::lock_guard lock(mutex_);
  std::erase_if(leaving_, [api](const auto& port) { return port.first == api; });
}

// One lock covers both lookups, so a gone() from another thread cannot raise the count between the
// leaving check and the read.
std::optional<std::string> PortIncarnations::listedSuffix(Api api, std::string_view key) const {
  std::lock_guard lock(mutex_);
  const std::pair<Api, std::string> port(api, std::string(key));
  if (leaving_.contains(port)) return std::nullopt;
  const auto found = gone_.find(port);
  return found == gone_.end() ? std::string() : "+" + std::to_string(found->second);
}

bool PortIncarnations::leaving(Api api, std::string_view key) const {
  std::lock_guard lock(mutex_);
  return leaving_.contains(std::pair(api, std::string(key)));
}

std::string PortIncarnations::suffix(Api api, std::string_view key) const {
  std::lock_guard lock(mutex_);
  const auto found = gone_.find(std::pair(api, std::string(key)));
  return found == gone_.end() ? std::string() : "+" + std::to_string(found->second);
}

std::vector<std::string> DuplicateNumbering::assign(const std::vector<ListedPort>& ports) {
  std::vector<Key> keys;
  keys.reserve(ports.size());
  for (const ListedPort& port : ports) {
    // Counts equal ports already in `keys`, so two identical entries get occurrences 0 and 1 and
    // stay distinct as map keys.
    const int occurrence = static_cast<int>(std::count_if(keys.begin(), keys.end(), [&](const Key& key) {
      return key.api == port.api && key.fullName == port.fullName;
    }));
    keys.push_back({port.api, port.fullName, occurrence});
  }

  std::map<Key, int> numbers;
  std::map<std::string, std::set<int>> taken;
  // Ports still listed keep their numbers...
  for (const Key& key : keys) {
    // Kept numbers are all reserved before any new one is given out. If JACK's "A:B" held 2 and
    // ALSA's "A:B" is new, JACK stays "#2" and ALSA gets 1, even though ALSA comes first in the
    // list.
    const auto before = numbers_.find(key);
    if (before == numbers_.end()) continue;
    numbers.emplace(key, before->second);
    taken[key.fullName].insert(before->second);
  }
  // ...and new ones get the smallest number free for their name.
  for (const Key& key : keys) {
    if (numbers.contains(key)) continue;
    std::set<int>& used = taken[key.fullName];
    int number = 1;
    while (used.contains(number)) ++number;
    used.insert(number);
    numbers.emplace(key, number);
  }

  std::vector<std::string> paths;
  paths.reserve(keys.size());
  for (const Key& key : keys) {
    const int number = numbers.at(key);
    paths.push_back(number == 1 ? std::string() : "#" + std::to_string(number));
  }
  // Replaces the old map whole, so a port absent from this listing gives up its number.
  numbers_ = std::move(numbers);
  return paths;
}

}  // namespace midi_connection::linux_backend
