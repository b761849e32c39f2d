/*
 * Parses the simulator's traffic log and checks the order and timing of what it recorded. Each
 * check takes the finished log and searches forward from an index, keeping no state between calls,
 * so one log can serve several checks in any order. The initialization check first sets aside the
 * answers to the device's version requests, then compares the remaining incoming messages with a
 * sequence built partly from the log itself, since the device's file counts decide how many name
 * requests belong in it. Failures come back as assertion results that quote the messages or times
 * concerned.
 */
#include "e2e/traffic.h"

#include <ctime>
#include <regex>
#include <set>
#include <sstream>

#include "support/bytes.h"

namespace e2e {
namespace {

using test_support::hex;
using test_support::hexText;

constexpr std::string_view kDateTimeHeader = "F0 52 00 00 31 00";  // + year month day hour minute second, F7
constexpr std::string_view kDateTimeAck = "F0 52 00 00 00 00 F7";
constexpr std::size_t kDateTimeBytes = 13;
// The 6 bytes of kVersionReport, 8 of version and the closing F7.
constexpr std::size_t kVersionReportBytes = 15;
constexpr int kPads = 4;

// substr clamps to the text's length, so a text shorter than the prefix compares unequal instead
// of throwing.
bool startsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

// What one of the editor's messages must be: these bytes exactly, or (with `bytes`
// set) a message of that length starting with them.
struct Expected {
  std::string text;
  // 0 means that `text` is the whole message; otherwise the total length in bytes, header and F7
  // included.
  std::size_t bytes = 0;

  bool matches(const std::string& message) const {
    if (bytes == 0) return message == text;
    return startsWith(message, text) && hex(message).size() == bytes;
  }
  std::string describe() const { return bytes == 0 ? text : text + " … (" + std::to_string(bytes) + " bytes)"; }
};

std::string hexByte(int value) { return hexText({value}); }

// The device's file count for `pad`, from its first file count dump at or after `from`.
std::optional<int> fileCount(const std::vector<Entry>& log, std::size_t from, int pad) {
  // The dump is 10 bytes: this 7-byte header, two count bytes and F7. The length check keeps the
  // reads of bytes 7 and 8 in range.
  const std::string header = "F0 52 00 00 45 00 " + hexByte(pad);
  const auto found = findFrom(log, from, [&](const Entry& e) {
    return e.kind == Entry::Kind::out && startsWith(e.text, header) && hex(e.text).size() == 10;
  });
  if (!found) return std::nullopt;
  const auto bytes = hex(log[*found].text);
  // The count comes as two 7-bit halves, high one first: 01 05 is 1 * 128 + 5 = 133.
  return bytes[7] * 128 + bytes[8];
}

// Prints the editor's messages around position `at` of `messages`, for a failure.
std::string around(const std::vector<const Entry*>& messages, std::size_t at) {
  std::ostringstream out;
  // Up to three messages before `at` and three after. The test comes before the subtraction
  // because an unsigned `at` below 3 would wrap to a huge index.
  const std::size_t first = at >= 3 ? at - 3 : 0;
  for (std::size_t i = first; i < messages.size() && i < at + 4; ++i) {
    out << (i == at ? "  > " : "    ") << "t=" << messages[i]->t << " " << messages[i]->text << "\n";
  }
  return out.str();
}

}  // namespace

std::optional<Entry> parseEntry(std::string_view line) {
  static const std::regex message(R"re(^\{"t":(\d+),"dir":"(in|out)","bytes":"([0-9A-F ?]*)"\}$)re");
  static const std::regex event(R"re(^\{"t":(\d+),"event":"([a-z-]+)"\}$)re");
  // The match results point into this string, so it must be a named copy that outlives `m`.
  const std::string text(line);
  std::smatch m;
  if (std::regex_match(text, m, message)) {
    return Entry{std::stoi(m[1]), m[2] == "in" ? Entry::Kind::in : Entry::Kind::out, m[3]};
  }
  if (std::regex_match(text, m, event)) return Entry{std::stoi(m[1]), Entry::Kind::event, m[2]};
  return std::nullopt;
}

bool initializationDone(const std::vector<Entry>& log, std::size_t from) {
  const auto dateTime = findFrom(log, from, [](const Entry& e) {
    return e.kind == Entry::Kind::in && startsWith(e.text, kDateTimeHeader);
  });
  // The search for the acknowledgement starts at the date and time message, so one left from an
  // earlier initialization does not count.
  return dateTime && findFrom(log, *dateTime, [](const Entry& e) { return e.isOut(kDateTimeAck); });
}

testing::AssertionResult initializedInOrder(const std::vector<Entry>& log, std::size_t from, std::size_t* end) {
  // The answers to the device's version requests, each the first version report after
  // the request, come at once; they are not part of the sequence.
  std::set<std::size_t> answers;
  // Requests are taken in log order and each claims a report no earlier one has. Two requests in a
  // row therefore need two reports, and neither report is left over to disturb the sequence below.
  for (const std::size_t request : findAll(log, from, [](const Entry& e) { return e.isOut(kVersionRequest); })) {
    std::optional<std::size_t> answer;
    for (std::size_t i = request; i < log.size() && !answer; ++i) {
      if (log[i].kind == Entry::Kind::in && startsWith(log[i].text, kVersionReport) && !answers.contains(i)) answer = i;
    }
    if (!answer) {
      return testing::AssertionFailure() << "the device's version request at t=" << log[request].t
                                         << " was not answered";
    }
    // Exactly kAtOnceMax still passes: a request at t=1000 may be answered at 1400, not at 1401.
    if (log[*answer].t - log[request].t > kAtOnceMax) {
      return testing::AssertionFailure() << "the device's version request at t=" << log[request].t
                                         << " was answered only at t=" << log[*answer].t;
    }
    answers.insert(*answer);
  }
  // Pointers into `log`, not copies: the position in the log is recovered from them at the end.
  std::vector<const Entry*> messages;
  for (std::size_t i = from; i < log.size(); ++i) {
    if (log[i].kind == Entry::Kind::in && !answers.contains(i)) messages.push_back(&log[i]);
  }

  std::size_t at = 0;
  while (at < messages.size() && messages[at]->text == kIdentityRequest) ++at;
  // Also the outcome when the editor sent nothing at all.
  if (at == 0) {
    return testing::AssertionFailure() << "the editor did not begin with the identity request:\n" << around(messages, 0);
  }

  std::vector<Expected> expected{{std::string(kGlobalSettingDumpRequest)},
                                 {std::string(kVersionReport), kVersionReportBytes},
                                 {"F0 52 00 00 67 01 F7"}};
  for (int pad = 0; pad < kPads; ++pad) expected.push_back({"F0 52 00 00 46 00 " + hexByte(pad) + " F7"});
  for (int pad = 0; pad < kPads; ++pad) {
    // A pad with no files adds no name requests, but a pad whose count is missing fails the check,
    // as the expected sequence cannot be built without it.
    const auto count = fileCount(log, from, pad);
    if (!count) return testing::AssertionFailure() << "the device sent no file count for pad " << pad;
    for (int index = 0; index < *count; ++index) {
      // The index is split the way the count is joined: file 133 is asked for as 01 05.
      expected.push_back({"F0 52 00 00 46 01 " + hexText({pad, index >> 7, index & 0x7F}) + " F7"});
    }
  }
  for (int pad = 0; pad < kPads; ++pad) expected.push_back({"F0 52 00 00 46 02 " + hexByte(pad) + " F7"});
  expected.push_back({std::string(kDateTimeHeader), kDateTimeBytes});

  for (const Expected& next : expected) {
    if (at >= messages.size()) {
      // The identity request was found, so `messages` is not empty and size() - 1 is a valid
      // position.
      return testing::AssertionFailure() << "the editor stopped before " << next.describe() << ":\n"
                                         << around(messages, messages.size() - 1);
    }
    if (!next.matches(messages[at]->text)) {
      return testing::AssertionFailure() << "expected " << next.describe() << ", the editor sent:\n"
                                         << around(messages, at);
    }
    ++at;
    // The same request again is its retry after the time limit: the editor can miss a
    // reply that the device sends before the plug-in has confirmed the send (seen on a
    // busy or sanitizer-slowed editor). The order holds all the same.
    while (at < messages.size() && next.matches(messages[at]->text)) ++at;
  }
  // `at - 1` is the last date and time sent, repeats included. Subtracting the start of the log's
  // storage turns its address into an index, and the acknowledgement must follow that last send.
  const auto dateTime = static_cast<std::size_t>(messages[at - 1] - log.data());
  const auto ack = findFrom(log, dateTime, [](const Entry& e) { return e.isOut(kDateTimeAck); });
  if (!ack) return testing::AssertionFailure() << "the device did not acknowledge the date and time";
  // Set on success only; it may equal log.size() when the acknowledgement is the last entry.
  if (end != nullptr) *end = *ack + 1;
  return testing::AssertionSuccess();
}

testing::AssertionResult sentLocalTime(const std::vector<Entry>& log, std::size_t from, long now, long slackSeconds) {
  const auto sent = findFrom(log, from, [](const Entry& e) {
    return e.kind == Entry::Kind::in && startsWith(e.text, kDateTimeHeader) && hex(e.text).size() == kDateTimeBytes;
  });
  if (!sent) return testing::AssertionFailure() << "no date and time sent";
  const auto b = hex(log[*sent].text);
  std::tm local{};
  // tm_year counts from 1900 and the message's year from 2000, so a byte of 25 becomes 125. The
  // month is sent from 1 but tm_mon starts at 0.
  local.tm_year = 100 + b[6];
  local.tm_mon = b[7] - 1;
  local.tm_mday = b[8];
  local.tm_hour = b[9];
  local.tm_min = b[10];
  local.tm_sec = b[11];
  // Lets mktime work out whether daylight saving applies; a fixed 0 would put summer times an hour
  // off.
  local.tm_isdst = -1;
  const long sentTime = static_cast<long>(std::mktime(&local));
  if (sentTime < now - slackSeconds || sentTime > now + slackSeconds) {
    return testing::AssertionFailure() << log[*sent].text << " is " << (sentTime - now) << " s from the local time";
  }
  return testing::AssertionSuccess();
}

std::vector<int> keepAlivePauses(const std::vector<Entry>& log, std::size_t from) {
  std::vector<int> pauses;
  for (const std::size_t ack : findAll(log, from, [](const Entry& e) { return e.isOut(kKeepAliveAck); })) {
    // An acknowledgement with no later keep-alive, such as the last in the log, adds no pause.
    if (const auto next = findFrom(log, ack, [](const Entry& e) { return e.isIn(kKeepAlive); })) {
      pauses.push_back(log[*next].t - log[ack].t);
    }
  }
  return pauses;
}

testing::AssertionResult allWithin(const std::vector<int>& values, int min, int max) {
  // Both bounds are allowed. An empty list passes, so a caller that needs measurements must check
  // their number too.
  for (const int value : values) {
    if (value < min || value > max) {
      return testing::AssertionFailure() << value << " is outside [" << min << ", " << max
                                         << "]; all: " << testing::PrintToString(values);
    }
  }
  return testing::AssertionSuccess();
}

std::vector<int> spacings(const std::vector<Entry>& log, const std::vector<std::size_t>& indexes) {
  std::vector<int> out;
  // Starts at the second index: times 100, 600 and 1150 give 500 and 550, and fewer than two
  // indexes give an empty list.
  for (std::size_t i = 1; i < indexes.size(); ++i) out.push_back(log[indexes[i]].t - log[indexes[i - 1]].t);
  return out;
}

}  // namespace e2e
