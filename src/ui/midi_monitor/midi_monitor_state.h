#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>

#include "providers/device/parameter/midi/traffic_tap.h"
#include "providers/monitor/traffic_record.h"

namespace ui {

// One row of the monitor's table.
struct MonitorRow {
  std::string time;       // "12.345": seconds since the monitor opened
  std::string direction;  // "IN" from the device, "OUT" to it
  std::string meaning;    // "parameter change batteryType = 2", …
  std::string hex;        // "F0 52 00 00 31 01 02 F7"
};

// What the MIDI monitor window shows and what its controls do, without Qt. Created, it
// records the link's traffic (it attaches to the tap); gone, the tap is free again and
// the link does no more than test for a listener.
//
// Pause stops recording (the tap is released; what passes meanwhile is not kept), Resume
// records again. Clear forgets what was recorded. The filter decides which rows show and
// what Save writes. Rows are made (meaning and hex) only when asked for.
//
// `tap` outlives the object. Loop thread only.
class MidiMonitorState {
 public:
  // `onChange` runs after every change of the rows or of the status (a block recorded,
  // clear, filter, pause); it may be empty.
  MidiMonitorState(providers::TrafficTap& tap, std::function<void()> onChange);
  MidiMonitorState(const MidiMonitorState&) = delete;
  MidiMonitorState& operator=(const MidiMonitorState&) = delete;

  // False when another monitor holds the tap: nothing is recorded then.
  bool recording() const { return record_.attached(); }
  bool paused() const { return paused_; }
  void setPaused(bool paused);
  void clear();
  const monitor::TrafficFilter& filter() const { return filter_; }
  void setFilter(const monitor::TrafficFilter& filter);

  // The rows the filter shows, oldest first.
  std::size_t rowCount() const { return shown_.size(); }
  // REQUIRES: index < rowCount().
  MonitorRow row(std::size_t index) const { return rowOf(*entryOf(shown_[index])); }
  // The entry of that number while the record still holds it, else null.
  const monitor::TrafficEntry* entryOf(std::uint64_t number) const;
  static MonitorRow rowOf(const monitor::TrafficEntry& entry);
  // The entry number of each shown row, oldest first: rows come and go only at the ends
  // until the filter changes or the record is cleared, which changes rebuilds().
  const std::deque<std::uint64_t>& shownNumbers() const { return shown_; }
  std::uint64_t rebuilds() const { return rebuilds_; }

  // "1234 messages", "… (56 older ones dropped)", "… · paused", or why nothing is
  // recorded.
  std::string statusText() const;

  // The shown rows as traffic log lines (mirel-sim --log's format), for Save.
  std::string saveText() const { return monitor::jsonLines(record_.entries(), filter_); }
  // Writes saveText() to `path` (replacing the file); none, or the reason it failed.
  std::optional<std::string> save(const std::string& path) const;

 private:
  void taken();
  void rebuild();

  providers::TrafficTap& tap_;
  std::function<void()> onChange_;
  monitor::TrafficFilter filter_;
  bool paused_ = false;
  std::deque<std::uint64_t> shown_;
  std::uint64_t rebuilds_ = 0;
  monitor::TrafficRecord record_;  // last: detaches before the rest goes
};

}  // namespace ui
