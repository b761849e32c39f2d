/*
 * Turns the image table's text into entries and error messages in one pass. The text is split into
 * lines, each line into columns and the last column into texts, with every part trimmed on the
 * way. Errors are collected rather than ending the parse, so one run reports the faulty lines
 * together.
 */
#include "ui/shared/assets/image_table.h"

#include <charconv>
#include <set>

namespace ui_assets {

namespace {

std::string_view trim(std::string_view s) {
  const auto first = s.find_first_not_of(" \t\r");
  if (first == std::string_view::npos) return {};
  const auto last = s.find_last_not_of(" \t\r");
  return s.substr(first, last - first + 1);
}

// Empty parts are kept, so empty columns hold their place and blank lines still count: "a;;b"
// gives three parts, and an empty text gives one empty part. The parts are views into s and must
// not outlive it.
std::vector<std::string_view> split(std::string_view s, char separator) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  while (true) {
    const auto at = s.find(separator, start);
    parts.push_back(trim(s.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start)));
    if (at == std::string_view::npos) return parts;
    start = at + 1;
  }
}

// The whole text must be a number above zero that fits an int; "28px", "+5" and "0" give none.
std::optional<int> positiveNumber(std::string_view s) {
  int value = 0;
  const auto* end = s.data() + s.size();
  const auto [ptr, ec] = std::from_chars(s.data(), end, value);
  if (ec != std::errc() || ptr != end || value <= 0) return std::nullopt;
  return value;
}

// "WxH", "*xH" or "": false when the text is none of these.
bool parseSize(std::string_view s, ImageEntry& entry) {
  if (s.empty()) return true;
  const auto x = s.find('x');
  if (x == std::string_view::npos) return false;
  const auto w = s.substr(0, x);
  const auto h = positiveNumber(s.substr(x + 1));
  if (!h) return false;
  // Set before the width is checked; when that fails, the caller drops the whole entry.
  entry.height = h;
  if (w == "*") return true;
  entry.width = positiveNumber(w);
  return entry.width.has_value();
}

}  // namespace

ImageTable parseImageTable(std::string_view text) {
  ImageTable table;
  std::set<std::string, std::less<>> names;
  int lineNumber = 0;
  for (const auto rawLine : split(text, '\n')) {
    ++lineNumber;
    const auto line = trim(rawLine);
    if (line.empty() || line.front() == '#') continue;
    const auto where = "line " + std::to_string(lineNumber) + ": ";
    const auto columns = split(line, '|');
    if (columns.size() != 4 || columns[0].empty() || columns[1].empty()) {
      table.errors.push_back(where + "expected kind | name | size | text");
      continue;
    }
    ImageEntry entry;
    entry.kind = std::string(columns[0]);
    entry.name = std::string(columns[1]);
    entry.line = lineNumber;
    if (!parseSize(columns[2], entry)) {
      table.errors.push_back(where + "size '" + std::string(columns[2]) + "' is not WxH, *xH or empty");
      continue;
    }
    for (auto part : split(columns[3], ';')) {
      if (part.size() >= 2 && part.front() == '[' && part.back() == ']') {
        if (entry.selected >= 0) table.errors.push_back(where + "more than one option is selected");
        // The index this text is about to get: in "A;[B];C" one text is stored when [B] is
        // reached, so selected becomes 1.
        entry.selected = static_cast<int>(entry.texts.size());
        part = trim(part.substr(1, part.size() - 2));
      }
      entry.texts.emplace_back(part);
    }
    // Reached only by lines that passed the column and size checks, so a malformed line does not
    // reserve its name.
    if (!names.insert(entry.name).second) {
      table.errors.push_back(where + "the name " + entry.name + " is used twice");
      continue;
    }
    table.images.push_back(std::move(entry));
  }
  return table;
}

}  // namespace ui_assets
