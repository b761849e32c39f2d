/*
 * Keeps a bounded history of the MIDI blocks that pass a traffic tap and renders it as text. While
 * attached, onTraffic stamps, shortens and stores each block, drops the oldest entries past either
 * bound, then runs the change callback; jsonLines and timeText later turn stored entries into
 * text. bytes_ has to match the summed sizes of the stored blocks, so whatever adds or removes
 * entries must adjust it too.
 */
#include "providers/monitor/traffic_record.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "providers/monitor/message_meaning.h"

namespace monitor {

bool TrafficFilter::shows(const TrafficEntry& entry) const {
  if (hideKeepAlives && entry.keepAlive) return false;
  return entry.direction == traffic_log::Direction::in ? showIn : showOut;
}

// start_ is read through clock_, so clock_ must be initialized first; the order of the members in
// the class guarantees that, not the order of this list.
TrafficRecord::TrafficRecord(std::function<void()> onChange, std::function<core::TimePoint()> clock)
    : onChange_(std::move(onChange)),
      clock_(clock ? std::move(clock) : std::function<core::TimePoint()>([] { return core::scheduler().now(); })),
      start_(clock_()) {}

TrafficRecord::~TrafficRecord() { detach(); }

bool TrafficRecord::attach(providers::TrafficTap& tap) {
  if (tap_ == &tap) return true;
  detach();
  if (!tap.attach(*this)) return false;
  tap_ = &tap;
  return true;
}

void TrafficRecord::detach() {
  if (tap_ != nullptr) tap_->detach(*this);
  tap_ = nullptr;
}

void TrafficRecord::onTraffic(traffic_log::Direction direction, const std::vector<int>& bytes) {
  TrafficEntry entry;
  entry.number = nextNumber_++;
  entry.t = (clock_() - start_).count();
  entry.direction = direction;
  const std::size_t kept = std::min(bytes.size(), kMaxBlockBytes);
  entry.bytes.assign(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(kept));
  entry.truncated = kept < bytes.size();
  entry.keepAlive = isKeepAlive(bytes);

  bytes_ += entry.bytes.size();
  entries_.push_back(std::move(entry));
  // With 64 blocks of 64 KiB the record holds exactly 4 MiB; one more such block pushes out the
  // first. No single block can exceed the byte bound, so the newest entry stays.
  while (entries_.size() > kMaxEntries || bytes_ > kMaxBytes) {
    bytes_ -= entries_.front().bytes.size();
    entries_.pop_front();
    ++dropped_;
  }
  if (onChange_) onChange_();
}

void TrafficRecord::clear() {
  entries_.clear();
  bytes_ = 0;
  dropped_ = 0;
  if (onChange_) onChange_();
}

std::string jsonLines(const std::deque<TrafficEntry>& entries, const TrafficFilter& filter) {
  std::string text;
  for (const auto& entry : entries) {
    if (!filter.shows(entry)) continue;
    text += traffic_log::trafficLine(entry.t, entry.direction, entry.bytes);
    text += '\n';
  }
  return text;
}

std::string timeText(std::int64_t t) {
  char text[32];
  // The zero padding keeps the fraction right: 12005 gives "12.005", not "12.5".
  std::snprintf(text, sizeof text, "%lld.%03lld", static_cast<long long>(t / 1000), static_cast<long long>(t % 1000));
  return text;
}

}  // namespace monitor
