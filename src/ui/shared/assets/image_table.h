#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ui_assets {

// One line of assets/images.txt: which picture to draw and with what text.
struct ImageEntry {
  std::string kind;
  std::string name;
  std::optional<int> width;   // none: fitted to the text or the kind's default
  std::optional<int> height;  // none: the kind's default
  std::vector<std::string> texts;  // the text column split at ';', trimmed
  int selected = -1;               // the option written in [brackets], -1 when none
  int line = 0;                    // 1-based line in the table, for messages

  friend bool operator==(const ImageEntry&, const ImageEntry&) = default;
};

struct ImageTable {
  std::vector<ImageEntry> images;
  std::vector<std::string> errors;  // "line N: what is wrong"; the table is unusable when not empty
};

// Parses the table: blank lines and lines starting with '#' are skipped; every other line
// has four '|'-separated columns (kind, name, size, text). A size is "WxH", "*xH" or empty.
// Reports malformed lines, bad sizes, more than one selected option and repeated names.
ImageTable parseImageTable(std::string_view text);

}  // namespace ui_assets
