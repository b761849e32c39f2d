/*
 * Makes and checks file names for a FAT card. fatSafeName() builds one from a source name by
 * replacing, trimming and cutting its stem before it adds the extension; isFatSafe() judges a
 * finished name without changing it; sameFatName() tells whether two names clash. Length is
 * counted in UTF-16 units, not bytes.
 */
#include "card_reader/fat_name.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <optional>

#include "models/midi/utf8.h"

namespace card_reader {
namespace {

constexpr std::string_view kExtension = ".wav";
constexpr std::string_view kEmptyName = "Sound";

bool forbidden(char32_t c) {
  return c < 0x20 || c == 0x7F || c == '"' || c == '*' || c == '/' || c == ':' || c == '<' || c == '>' ||
         c == '?' || c == '\\' || c == '|';
}

// Characters from 0x10000 up take a surrogate pair in UTF-16.
std::size_t utf16Units(char32_t c) { return c >= 0x10000 ? 2 : 1; }

char lower(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

bool isDeviceName(std::string_view stem) {
  std::string lowered(stem);
  std::transform(lowered.begin(), lowered.end(), lowered.begin(), lower);
  static constexpr std::array<std::string_view, 4> kPlain{"con", "prn", "aux", "nul"};
  if (std::find(kPlain.begin(), kPlain.end(), lowered) != kPlain.end()) return true;
  // "com1" to "com9" match, "com0" and "com10" do not; the size test also makes lowered[3] valid.
  return lowered.size() == 4 && (lowered.starts_with("com") || lowered.starts_with("lpt")) && lowered[3] >= '1' &&
         lowered[3] <= '9';
}

}  // namespace

std::string fatSafeName(std::string_view sourceFileName) {
  // Only the last part of a path, should one be given.
  if (const auto slash = sourceFileName.find_last_of('/'); slash != std::string_view::npos) {
    sourceFileName.remove_prefix(slash + 1);
  }
  std::string_view stem = sourceFileName;
  // "kick.v2.aif" gives "kick.v2". A dot in first place starts no extension, so ".wav" stays whole
  // here and is trimmed to "wav" below.
  if (const auto dot = stem.find_last_of('.'); dot != std::string_view::npos && dot > 0) stem = stem.substr(0, dot);

  std::u32string chars;
  for (std::size_t i = 0; i < stem.size();) {
    // The loop has no step of its own: it relies on decodeUtf8At moving i on, for malformed bytes
    // too.
    const std::optional<char32_t> c = midi::decodeUtf8At(stem, i);
    chars.push_back(!c || forbidden(*c) ? U'_' : *c);
  }
  const auto trimmed = [](char32_t c) { return c == ' ' || c == '.'; };
  while (!chars.empty() && trimmed(chars.front())) chars.erase(chars.begin());
  while (!chars.empty() && trimmed(chars.back())) chars.pop_back();

  std::string out;
  std::size_t units = 0;
  const std::size_t room = kMaxFatNameUnits - kExtension.size();
  for (char32_t c : chars) {
    // Stops before a character that does not fit whole, so a surrogate pair is not split.
    if (units + utf16Units(c) > room) break;
    units += utf16Units(c);
    midi::appendUtf8(out, c);
  }
  // Cutting may leave a space or a dot at the end.
  while (!out.empty() && (out.back() == ' ' || out.back() == '.')) out.pop_back();
  if (out.empty()) out = kEmptyName;
  // "con.mp3" becomes "con_.wav". The length limit is not at risk, as a device name has at most
  // four characters.
  if (isDeviceName(out)) out += '_';
  return out + std::string(kExtension);
}

bool isFatSafe(std::string_view name) {
  if (!midi::isValidUtf8(name) || name.empty() || name == "." || name == "..") return false;
  std::size_t units = 0;
  for (std::size_t i = 0; i < name.size();) {
    // Dereferenced without a test because isValidUtf8 has already accepted the whole name.
    const char32_t c = *midi::decodeUtf8At(name, i);
    if (forbidden(c)) return false;
    units += utf16Units(c);
  }
  if (units > kMaxFatNameUnits) return false;
  if (name.front() == ' ' || name.front() == '.' || name.back() == ' ' || name.back() == '.') return false;
  std::string_view stem = name.substr(0, name.find('.'));
  return !isDeviceName(stem);
}

bool sameFatName(std::string_view a, std::string_view b) {
  // The sizes are compared first because this form of std::equal reads as many bytes from b as a
  // has.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return lower(x) == lower(y); });
}

}  // namespace card_reader
