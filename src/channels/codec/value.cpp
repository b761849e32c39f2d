/*
 * Implements comparison, typed access and a readable text form for Value. The accessors look at
 * the stored alternative and return an empty result, without converting, when the kind does not
 * match. describe builds its text in one string that appendDescription extends recursively, and
 * the stream operator prints that same string.
 */
#include "channels/codec/value.h"

#include <charconv>
#include <cstdio>
#include <ostream>
#include <type_traits>

namespace channels {

// The variants compare the kind first, then the content. Maps compare entry by entry, so the same
// entries in another order are unequal, and a NaN is not equal to itself.
bool operator==(const Value& a, const Value& b) { return a.data_ == b.data_; }

std::optional<bool> Value::asBool() const {
  if (const bool* b = get<bool>()) return *b;
  return std::nullopt;
}

std::optional<std::int64_t> Value::asInteger() const {
  if (const std::int32_t* i = get<std::int32_t>()) return *i;
  if (const std::int64_t* i = get<std::int64_t>()) return *i;
  return std::nullopt;
}

// Scans from the front and skips keys that are not texts. The pointer leads into this value and
// must not be used once the map changes or goes away.
const Value* Value::find(std::string_view key) const {
  const ValueMap* map = asMap();
  if (map == nullptr) return nullptr;
  for (const auto& [k, v] : *map) {
    const std::string* text = k.asText();
    if (text != nullptr && *text == key) return &v;
  }
  return nullptr;
}

namespace {

// Bytes beyond this many are summarised, so a log line stays one readable line.
constexpr std::size_t kShownBytes = 32;

void appendQuoted(std::string& out, const std::string& text) {
  out += '"';
  for (char c : text) {
    // char may be signed; without the cast the bytes of non-ASCII UTF-8 text would be negative and
    // pass for control characters.
    const auto u = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (u < 0x20) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\x%02x", u);
      out += buf;
    } else {
      out += c;
    }
  }
  out += '"';
}

void appendDescription(std::string& out, const Value& value) {
  std::visit(
      [&out](const auto& v) {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, std::monostate>) {
          out += "null";
        } else if constexpr (std::is_same_v<T, bool>) {
          out += v ? "true" : "false";
        } else if constexpr (std::is_same_v<T, std::int32_t> || std::is_same_v<T, std::int64_t>) {
          out += std::to_string(v);
        } else if constexpr (std::is_same_v<T, double>) {
          char buf[32];
          // to_chars writes the shortest text that reads back as the same double, so 1.0 appears
          // as 1, like an integer. It adds no terminator, hence the append up to res.ptr.
          auto res = std::to_chars(buf, buf + sizeof buf, v);
          out.append(buf, res.ptr);
        } else if constexpr (std::is_same_v<T, std::string>) {
          appendQuoted(out, v);
        } else if constexpr (std::is_same_v<T, Bytes>) {
          out += "bytes[" + std::to_string(v.size()) + "]{";
          for (std::size_t i = 0; i < v.size() && i < kShownBytes; ++i) {
            char buf[4];
            std::snprintf(buf, sizeof buf, "%02x", static_cast<unsigned>(v[i]));
            if (i > 0) out += ' ';
            out += buf;
          }
          if (v.size() > kShownBytes) out += " ...";
          out += '}';
        } else if constexpr (std::is_same_v<T, ValueList>) {
          out += '[';
          for (std::size_t i = 0; i < v.size(); ++i) {
            if (i > 0) out += ", ";
            appendDescription(out, v[i]);
          }
          out += ']';
        } else {
          static_assert(std::is_same_v<T, ValueMap>);
          out += '{';
          for (std::size_t i = 0; i < v.size(); ++i) {
            if (i > 0) out += ", ";
            appendDescription(out, v[i].first);
            out += ": ";
            appendDescription(out, v[i].second);
          }
          out += '}';
        }
      },
      value.storage());
}

}  // namespace

std::string describe(const Value& value) {
  std::string out;
  appendDescription(out, value);
  return out;
}

std::ostream& operator<<(std::ostream& out, const Value& value) { return out << describe(value); }

}  // namespace channels
