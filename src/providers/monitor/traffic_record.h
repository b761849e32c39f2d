#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "core/scheduler.h"
#include "providers/device/parameter/midi/traffic_tap.h"
#include "traffic_log/traffic_line.h"

namespace monitor {

// One block of traffic as the monitor keeps it.
struct TrafficEntry {
  std::uint64_t number = 0;  // counts from 1 in the order of arrival; never reused
  std::int64_t t = 0;        // milliseconds since the record started
  traffic_log::Direction direction = traffic_log::Direction::in;
  std::vector<int> bytes;
  bool truncated = false;  // a block longer than kMaxBlockBytes keeps only its start
  bool keepAlive = false;  // the keep-alive request or its acknowledgement

  bool operator==(const TrafficEntry&) const = default;
};

// Which entries a view shows.
struct TrafficFilter {
  bool hideKeepAlives = false;
  bool showIn = true;   // from the device
  bool showOut = true;  // to the device

  bool shows(const TrafficEntry& entry) const;
  bool operator==(const TrafficFilter&) const = default;
};

// The traffic of the MIDI link while a monitor is open: a bounded ring of the latest
// blocks in both directions, with their time. Attach it to the link's TrafficTap to
// record, detach it to stop (it detaches itself when it goes).
//
// Bounded: at most kMaxEntries entries and kMaxBytes bytes of blocks; the oldest go first
// (dropped() counts them). A block longer than kMaxBlockBytes keeps only its start.
// Recording copies the block and tests it against the keep-alive; meanings and hex are
// made only when a view asks.
//
// The clock is the loop's scheduler unless given. Loop thread only.
class TrafficRecord : public providers::TrafficListener {
 public:
  static constexpr std::size_t kMaxEntries = 10'000;
  static constexpr std::size_t kMaxBytes = 4 * 1024 * 1024;
  static constexpr std::size_t kMaxBlockBytes = 64 * 1024;

  // `onChange` (may be empty) runs after each recorded block and after clear().
  explicit TrafficRecord(std::function<void()> onChange = {}, std::function<core::TimePoint()> clock = {});
  ~TrafficRecord() override;
  TrafficRecord(const TrafficRecord&) = delete;
  TrafficRecord& operator=(const TrafficRecord&) = delete;

  // Starts recording what passes `tap`; false when another listener holds it. The
  // tap must outlive this record or the attachment (detach()).
  bool attach(providers::TrafficTap& tap);
  void detach();
  bool attached() const { return tap_ != nullptr; }

  void onTraffic(traffic_log::Direction direction, const std::vector<int>& bytes) override;

  // Oldest first.
  const std::deque<TrafficEntry>& entries() const { return entries_; }
  // Entries pushed out by the bound since the last clear().
  std::uint64_t dropped() const { return dropped_; }
  // Forgets every entry; numbering and time go on.
  void clear();

 private:
  std::function<void()> onChange_;
  std::function<core::TimePoint()> clock_;
  core::TimePoint start_;
  providers::TrafficTap* tap_ = nullptr;
  std::deque<TrafficEntry> entries_;
  std::size_t bytes_ = 0;
  std::uint64_t dropped_ = 0;
  std::uint64_t nextNumber_ = 1;
};

// The entries `filter` shows as traffic log lines (mirel-sim --log's format: "in" from
// the device, "out" to it), each ended by a newline.
std::string jsonLines(const std::deque<TrafficEntry>& entries, const TrafficFilter& filter);

// "12.345": an entry's time in seconds with milliseconds, for rows.
std::string timeText(std::int64_t t);

}  // namespace monitor
