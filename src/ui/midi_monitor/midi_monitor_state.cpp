/*
 * Keeps the list of entry numbers that pass the filter, in step with the traffic record that holds
 * the entries themselves. Each recorded block leads to taken(), which trims and extends the list
 * at its ends; a changed filter goes through the whole record again. Table rows are looked up by
 * number and turned into text on request, and onChange_ is called once the list is up to date.
 */
#include "ui/midi_monitor/midi_monitor_state.h"

#include <cerrno>
#include <cstring>
#include <fstream>

#include "providers/monitor/message_meaning.h"

namespace ui {

MidiMonitorState::MidiMonitorState(providers::TrafficTap& tap, std::function<void()> onChange)
    : tap_(tap), onChange_(std::move(onChange)), record_([this] { taken(); }) {
  record_.attach(tap_);
}

// A block was recorded (the oldest ones may have gone), or the record was cleared.
void MidiMonitorState::taken() {
  const auto& entries = record_.entries();
  if (entries.empty()) {
    shown_.clear();
  } else {
    while (!shown_.empty() && shown_.front() < entries.front().number) shown_.pop_front();
    // Only the newest entry needs testing, as this runs for each block. The number comparison
    // keeps an entry from being listed twice.
    const auto& newest = entries.back();
    if ((shown_.empty() || shown_.back() < newest.number) && filter_.shows(newest)) shown_.push_back(newest.number);
  }
  if (onChange_) onChange_();
}

void MidiMonitorState::rebuild() {
  shown_.clear();
  // Hidden entries stay in the record, so a wider filter brings them back.
  for (const auto& entry : record_.entries())
    if (filter_.shows(entry)) shown_.push_back(entry.number);
  ++rebuilds_;
}

void MidiMonitorState::setPaused(bool paused) {
  if (paused == paused_) return;
  paused_ = paused;
  if (paused_) {
    record_.detach();
  } else {
    record_.attach(tap_);
  }
  if (onChange_) onChange_();
}

void MidiMonitorState::clear() {
  // Counted before the record is cleared, because that call already reaches onChange_, and a
  // listener must find the new count by then.
  ++rebuilds_;
  record_.clear();  // calls taken(), which tells the window
}

void MidiMonitorState::setFilter(const monitor::TrafficFilter& filter) {
  if (filter == filter_) return;
  filter_ = filter;
  rebuild();
  if (onChange_) onChange_();
}

const monitor::TrafficEntry* MidiMonitorState::entryOf(std::uint64_t number) const {
  const auto& entries = record_.entries();
  if (entries.empty() || number < entries.front().number || number > entries.back().number) return nullptr;
  // Entry numbers are consecutive, so the distance from the oldest is the index: with 57 in front,
  // number 60 is entries[3].
  return &entries[static_cast<std::size_t>(number - entries.front().number)];
}

MonitorRow MidiMonitorState::rowOf(const monitor::TrafficEntry& e) {
  MonitorRow row;
  row.time = monitor::timeText(e.t);
  row.direction = e.direction == traffic_log::Direction::in ? "IN" : "OUT";
  row.meaning = monitor::describeBlock(e.bytes);
  if (e.truncated) row.meaning += " (cut to its first " + std::to_string(e.bytes.size()) + " bytes)";
  row.hex = traffic_log::hexText(e.bytes);
  return row;
}

std::string MidiMonitorState::statusText() const {
  // Pausing also detaches the record, so paused_ is tested first to tell a chosen pause from a tap
  // held elsewhere.
  if (!paused_ && !recording()) return "Another monitor is recording the MIDI traffic";
  const std::size_t shown = shown_.size();
  std::string text = std::to_string(shown) + (shown == 1 ? " message" : " messages");
  if (const std::size_t hidden = record_.entries().size() - shown; hidden > 0) text += ", " + std::to_string(hidden) + " hidden";
  if (record_.dropped() > 0) text += " (" + std::to_string(record_.dropped()) + " older ones dropped)";
  if (paused_) text += " · paused";
  return text;
}

std::optional<std::string> MidiMonitorState::save(const std::string& path) const {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) return "Cannot write " + path + ": " + std::strerror(errno);
  out << saveText();
  // Closing flushes what is still buffered, so a write that fails only then, on a full disk for
  // instance, is caught by the test below.
  out.close();
  if (!out) return "Cannot write " + path + ": " + std::strerror(errno);
  return std::nullopt;
}

}  // namespace ui
