/*
 * Builds the menu table during compilation from the runs of offered numbers. One pass writes all
 * labels into a single character array, and a second walks the same runs in the same order and
 * cuts that array into views. Both must advance by the same lengths, or labels would shift against
 * their numbers.
 */
#include "constants/midi_cc_number_table.h"

#include <cstddef>

namespace constants {

namespace {

// The offered numbers, as runs of consecutive numbers after "Not Mapped".
struct Run {
  // Both ends belong to the run, hence the + 1 when its numbers are counted.
  int first;
  int last;
};
constexpr std::array<Run, 3> kRuns{{{1, 31}, {33, 95}, {102, 119}}};
constexpr std::string_view kNotMapped = "Not Mapped";
constexpr std::string_view kPrefix = "CC#";

constexpr std::size_t digits(int n) { return n < 10 ? 1 : n < 100 ? 2 : 3; }

constexpr std::size_t entryCount() {
  std::size_t count = 1;
  for (const Run run : kRuns) count += static_cast<std::size_t>(run.last - run.first + 1);
  return count;
}
// 1 for "Not Mapped" + 31 + 63 + 18 = 113; changing a run means changing the array size in the
// header too.
static_assert(entryCount() == std::tuple_size_v<decltype(MidiCcNumberTable::data)>);

constexpr std::size_t labelsLength() {
  std::size_t length = kNotMapped.size();
  for (const Run run : kRuns)
    for (int n = run.first; n <= run.last; ++n) length += kPrefix.size() + digits(n);
  return length;
}

// Every label, one after another, without separators.
constexpr auto kLabelText = [] {
  std::array<char, labelsLength()> text{};
  std::size_t at = 0;
  for (const char c : kNotMapped) text[at++] = c;
  for (const Run run : kRuns) {
    for (int n = run.first; n <= run.last; ++n) {
      for (const char c : kPrefix) text[at++] = c;
      at += digits(n);
      int rest = n;
      // Digits come out last first, so they are written backwards from the new end: 102 stores 2,
      // 0, 1 at at-1, at-2, at-3.
      for (std::size_t k = 1; k <= digits(n); ++k, rest /= 10) text[at - k] = static_cast<char>('0' + rest % 10);
    }
  }
  return text;
}();

constexpr auto kTable = [] {
  std::array<MidiCcNumber, 113> table{};
  std::size_t entry = 0;
  std::size_t at = 0;
  table[entry++] = {std::string_view(kLabelText.data(), kNotMapped.size()), 0};
  at += kNotMapped.size();
  for (const Run run : kRuns) {
    for (int n = run.first; n <= run.last; ++n) {
      const std::size_t length = kPrefix.size() + digits(n);
      // The view points into kLabelText and has no terminating null, so it must be read by its
      // length.
      table[entry++] = {std::string_view(kLabelText.data() + at, length), n};
      at += length;
    }
  }
  return table;
}();

static_assert(kTable[0] == MidiCcNumber{"Not Mapped", 0});
static_assert(kTable[1] == MidiCcNumber{"CC#1", 1});
static_assert(kTable[31] == MidiCcNumber{"CC#31", 31});
static_assert(kTable[32] == MidiCcNumber{"CC#33", 33});
static_assert(kTable[112] == MidiCcNumber{"CC#119", 119});

}  // namespace

constinit const std::array<MidiCcNumber, 113> MidiCcNumberTable::data = kTable;

}  // namespace constants
