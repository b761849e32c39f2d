#pragma once

// What went over the simulated device's ports, read from mirel-sim's traffic log, and
// the checks the whole-program tests make on it.
//
// Times are the simulator's (ms since it started). Spacings are checked with wide
// tolerances: the editor, the simulator and the JACK server share two cores with other
// tests, the build may carry a sanitizer, and a timer only ever fires late.

#include <gtest/gtest.h>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace e2e {

// One line of the traffic log: a message block received ("in", from the editor) or
// sent ("out", to the editor), or an event ("ports-gone", "ports-back", …).
struct Entry {
  enum class Kind { in, out, event };
  int t = 0;
  Kind kind = Kind::event;
  std::string text;  // the bytes as upper-case hex pairs, or the event's name

  bool isIn(std::string_view bytes) const { return kind == Kind::in && text == bytes; }
  bool isOut(std::string_view bytes) const { return kind == Kind::out && text == bytes; }
  bool isEvent(std::string_view name) const { return kind == Kind::event && text == name; }
};

// None for a line that is not one of the log's two shapes.
std::optional<Entry> parseEntry(std::string_view line);

// Messages of the protocol the checks look for.
inline constexpr std::string_view kIdentityRequest = "F0 7E 00 06 01 F7";
inline constexpr std::string_view kKeepAlive = "F0 52 00 00 31 0B F7";
inline constexpr std::string_view kKeepAliveAck = "F0 52 00 00 00 0B F7";
inline constexpr std::string_view kVersionRequest = "F0 52 00 00 46 05 F7";
inline constexpr std::string_view kVersionReport = "F0 52 00 00 45 05";  // + 8 bytes of version, F7
inline constexpr std::string_view kGlobalSettingDumpRequest = "F0 52 00 00 2B F7";

// A keep-alive follows the acknowledgement of the one before after a pause of 500 ms:
// at least 400 (a coarse timer may fire up to 5 % early), at most 1500 (a loaded
// machine). A request's time limit is 1000 ms: a retry follows 900 to 2000 ms later.
inline constexpr int kPauseMin = 400;
inline constexpr int kPauseMax = 1500;
inline constexpr int kRetryMin = 900;
inline constexpr int kRetryMax = 2000;
// "At once": an answer that waits for nothing comes within a few JACK cycles; 400 ms
// leaves room for load and still tells it from one that waits for the next keep-alive.
inline constexpr int kAtOnceMax = 400;

// The index of the first entry at or after `from` that satisfies `match`; none if
// there is none.
template <class Match>
std::optional<std::size_t> findFrom(const std::vector<Entry>& log, std::size_t from, Match match) {
  for (std::size_t i = from; i < log.size(); ++i) {
    if (match(log[i])) return i;
  }
  return std::nullopt;
}

// The indexes of the entries at or after `from` that satisfy `match`.
template <class Match>
std::vector<std::size_t> findAll(const std::vector<Entry>& log, std::size_t from, Match match) {
  std::vector<std::size_t> found;
  for (std::size_t i = from; i < log.size(); ++i) {
    if (match(log[i])) found.push_back(i);
  }
  return found;
}

// Whether an initialization starting at or after entry `from` has run to its end: its
// date and time acknowledged by the device.
bool initializationDone(const std::vector<Entry>& log, std::size_t from);

// The editor's messages from entry `from` on form one whole initialization in the
// device's order: the identity request (repeated only while unanswered), the global
// setting dump request, the version report, the SD card information request, the file
// counts of the four pads, each pad's file names (as many as the device counted), the
// four assigned file names, the date and time. The device's own version requests are
// answered at once, wherever they fall. `end` (if given) gets the index of the entry
// after the device's acknowledgement of the date and time.
testing::AssertionResult initializedInOrder(const std::vector<Entry>& log, std::size_t from,
                                            std::size_t* end = nullptr);

// The date and time the editor sent in the initialization from `from` on are the
// computer's local time, within `slackSeconds` of `now` (seconds since the epoch).
testing::AssertionResult sentLocalTime(const std::vector<Entry>& log, std::size_t from, long now,
                                       long slackSeconds);

// The pauses (ms) from each keep-alive acknowledgement at or after `from` to the
// editor's next keep-alive request.
std::vector<int> keepAlivePauses(const std::vector<Entry>& log, std::size_t from);

// Every value lies in [min, max].
testing::AssertionResult allWithin(const std::vector<int>& values, int min, int max);

// The times between entries: t[i+1] - t[i] for the given indexes.
std::vector<int> spacings(const std::vector<Entry>& log, const std::vector<std::size_t>& indexes);

}  // namespace e2e
