/*
 * Reads JSON text into a tree of values and writes such a tree back as indented text. Parsing is
 * recursive descent over a single cursor: readValue looks at one character and hands over to the
 * reader for that kind, which leaves the cursor just past what it consumed. A failure records its
 * message, stops the cursor there and returns an empty optional that callers pass upwards, so the
 * position reported is where reading stopped. The dialect is strict: whole 64-bit numbers only, no
 * repeated member names, valid UTF-8, and limits on size and nesting. Writing recurses in the same
 * way and keeps members in their stored order.
 */
#include "json/json_value.h"

#include <algorithm>
#include <limits>

#include "models/midi/utf8.h"

namespace json {

// The pointer refers to the array held by this value's shared pointer, so it must not outlive the
// last value sharing it. nullptr means the value is of another kind; an empty array still gives a
// pointer.
const Value::Array* Value::asArray() const {
  const auto* p = std::get_if<std::shared_ptr<const Array>>(&v_);
  return p ? p->get() : nullptr;
}

const Value::Object* Value::asObject() const {
  const auto* p = std::get_if<std::shared_ptr<const Object>>(&v_);
  return p ? p->get() : nullptr;
}

// A linear search that returns nullptr both for a missing key and for a value that is not an
// object. A member that is present but null gives a pointer to a null value, so the two cases can
// be told apart.
const Value* Value::find(std::string_view key) const {
  const Object* object = asObject();
  if (!object) return nullptr;
  for (const auto& [name, value] : *object) {
    if (name == key) return &value;
  }
  return nullptr;
}

namespace {

// Used for one parse: the cursor and the error are never reset. It only views the text, which must
// outlive it; strings in the result are copies.
class Reader {
 public:
  Reader(std::string_view text, Limits limits) : text_(text), limits_(limits) {}

  ParseResult run() {
    if (text_.size() > limits_.maxBytes) {
      return {std::nullopt, "the file is larger than " + std::to_string(limits_.maxBytes) + " bytes"};
    }
    skipSpace();
    std::optional<Value> value = readValue(0);
    if (value) {
      skipSpace();
      if (pos_ != text_.size()) fail("unexpected text after the document");
    }
    // Tests the error and not the value, because trailing text after a good document leaves the
    // value filled in.
    if (!error_.empty()) return {std::nullopt, where() + error_};
    return {std::move(value), {}};
  }

 private:
  std::optional<Value> readValue(int depth) {
    // The outermost value has depth 0 and a depth equal to the limit still passes. With a limit of
    // 2, [[1]] is accepted (the number is at depth 2) and [[[1]]] is refused. This also bounds the
    // recursion on the call stack.
    if (depth > limits_.maxDepth) return fail("nested too deeply");
    if (atEnd()) return fail("unexpected end of the file");
    const char c = text_[pos_];
    if (c == '{') return readObject(depth);
    if (c == '[') return readArray(depth);
    if (c == '"') {
      auto s = readString();
      if (!s) return std::nullopt;
      return Value(std::move(*s));
    }
    if (c == '-' || (c >= '0' && c <= '9')) return readNumber();
    if (literal("true")) return Value(true);
    if (literal("false")) return Value(false);
    if (literal("null")) return Value(nullptr);
    return fail("unexpected character");
  }

  std::optional<Value> readObject(int depth) {
    ++pos_;  // {
    Value::Object members;
    skipSpace();
    if (consume('}')) return Value(std::move(members));
    for (;;) {
      // Reached again only after a comma, so a member must follow: a trailing comma as in {"a":1,}
      // is refused here.
      skipSpace();
      if (atEnd() || text_[pos_] != '"') return fail("a member name in quotes expected");
      auto name = readString();
      if (!name) return std::nullopt;
      if (std::any_of(members.begin(), members.end(), [&](const Value::Member& m) { return m.first == *name; })) {
        return fail("the member \"" + *name + "\" appears twice");
      }
      skipSpace();
      if (!consume(':')) return fail("':' expected");
      skipSpace();
      auto value = readValue(depth + 1);
      if (!value) return std::nullopt;
      members.emplace_back(std::move(*name), std::move(*value));
      skipSpace();
      if (consume('}')) return Value(std::move(members));
      if (!consume(',')) return fail("',' or '}' expected");
    }
  }

  std::optional<Value> readArray(int depth) {
    ++pos_;  // [
    Value::Array items;
    skipSpace();
    if (consume(']')) return Value(std::move(items));
    for (;;) {
      skipSpace();
      auto value = readValue(depth + 1);
      if (!value) return std::nullopt;
      items.push_back(std::move(*value));
      skipSpace();
      if (consume(']')) return Value(std::move(items));
      if (!consume(',')) return fail("',' or ']' expected");
    }
  }

  std::optional<Value> readNumber() {
    const bool negative = consume('-');
    if (atEnd() || text_[pos_] < '0' || text_[pos_] > '9') return fail("a digit expected");
    if (text_[pos_] == '0' && pos_ + 1 < text_.size() && text_[pos_ + 1] >= '0' && text_[pos_ + 1] <= '9') {
      return fail("a number must not start with 0");
    }
    // Accumulated as a negative number, which has room for the smallest 64-bit value.
    std::int64_t n = 0;
    constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
    while (!atEnd() && text_[pos_] >= '0' && text_[pos_] <= '9') {
      const int digit = text_[pos_] - '0';
      // Tested before multiplying, since signed overflow is undefined. At n = -922337203685477580
      // the digit 8 gives a bound equal to n and passes, reaching exactly the minimum; the digit 9
      // gives a bound of -922337203685477579 and is refused.
      if (n < (kMin + digit) / 10) return fail("the number is too large");
      n = n * 10 - digit;
      ++pos_;
    }
    if (!atEnd() && (text_[pos_] == '.' || text_[pos_] == 'e' || text_[pos_] == 'E')) {
      return fail("only whole numbers are allowed");
    }
    if (!negative) {
      // The minimum has no positive counterpart: 9223372036854775808 is refused, while the same
      // digits after a minus sign are kept.
      if (n == kMin) return fail("the number is too large");
      n = -n;
    }
    return Value(n);
  }

  std::optional<std::string> readString() {
    ++pos_;  // "
    std::string out;
    for (;;) {
      if (atEnd()) return failText("the text has no closing quote");
      const auto c = static_cast<unsigned char>(text_[pos_]);
      if (c == '"') {
        ++pos_;
        return out;
      }
      if (c < 0x20) return failText("a control character in a text");
      if (c == '\\') {
        ++pos_;
        if (!readEscape(out)) return std::nullopt;
        continue;
      }
      // Decoding advances a copy of the cursor, so on bad UTF-8 the error points at the start of
      // the sequence.
      std::size_t next = pos_;
      if (!midi::decodeUtf8At(text_, next)) return failText("the text is not valid UTF-8");
      out.append(text_.substr(pos_, next - pos_));
      pos_ = next;
    }
  }

  // Called with the cursor just past the backslash. failText always returns an empty optional, so
  // has_value() turns it into the false returned here.
  bool readEscape(std::string& out) {
    if (atEnd()) return failText("unexpected end of the file").has_value();
    const char c = text_[pos_++];
    switch (c) {
      case '"': out += '"'; return true;
      case '\\': out += '\\'; return true;
      case '/': out += '/'; return true;
      case 'b': out += '\b'; return true;
      case 'f': out += '\f'; return true;
      case 'n': out += '\n'; return true;
      case 'r': out += '\r'; return true;
      case 't': out += '\t'; return true;
      case 'u': break;
      default: return failText("unknown escape in a text").has_value();
    }
    auto unit = readHex4();
    if (!unit) return false;
    std::uint32_t code = *unit;
    if (code >= 0xDC00 && code <= 0xDFFF) return failText("a lone low surrogate in a text").has_value();
    if (code >= 0xD800 && code <= 0xDBFF) {
      if (!(pos_ + 1 < text_.size() && text_[pos_] == '\\' && text_[pos_ + 1] == 'u')) {
        return failText("a lone high surrogate in a text").has_value();
      }
      pos_ += 2;
      auto low = readHex4();
      if (!low) return false;
      if (*low < 0xDC00 || *low > 0xDFFF) return failText("a lone high surrogate in a text").has_value();
      code = 0x10000 + ((code - 0xD800) << 10) + (*low - 0xDC00);
    }
    midi::appendUtf8(out, static_cast<char32_t>(code));
    return true;
  }

  std::optional<std::uint32_t> readHex4() {
    // The cursor never passes the end, so this unsigned subtraction cannot wrap.
    if (text_.size() - pos_ < 4) {
      failText("four hex digits expected after \\u");
      return std::nullopt;
    }
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i) {
      const char h = text_[pos_++];
      v <<= 4;
      if (h >= '0' && h <= '9') v |= static_cast<std::uint32_t>(h - '0');
      else if (h >= 'a' && h <= 'f') v |= static_cast<std::uint32_t>(h - 'a' + 10);
      else if (h >= 'A' && h <= 'F') v |= static_cast<std::uint32_t>(h - 'A' + 10);
      else {
        failText("four hex digits expected after \\u");
        return std::nullopt;
      }
    }
    return v;
  }

  // Does not look at what follows the word: in "truex" the word is consumed and the caller then
  // refuses the x.
  bool literal(std::string_view word) {
    if (text_.substr(pos_, word.size()) != word) return false;
    pos_ += word.size();
    return true;
  }
  bool consume(char c) {
    if (atEnd() || text_[pos_] != c) return false;
    ++pos_;
    return true;
  }
  bool atEnd() const { return pos_ >= text_.size(); }
  void skipSpace() {
    while (!atEnd() && (text_[pos_] == ' ' || text_[pos_] == '\t' || text_[pos_] == '\n' || text_[pos_] == '\r')) {
      ++pos_;
    }
  }
  // The first message wins.
  std::optional<Value> fail(std::string message) {
    if (error_.empty()) error_ = std::move(message);
    return std::nullopt;
  }
  std::optional<std::string> failText(std::string message) {
    if (error_.empty()) error_ = std::move(message);
    return std::nullopt;
  }
  std::string where() const {
    const std::size_t at = std::min(pos_, text_.size());
    std::size_t line = 1;
    std::size_t column = 1;
    for (std::size_t i = 0; i < at; ++i) {
      if (text_[i] == '\n') {
        ++line;
        column = 1;
      } else {
        ++column;
      }
    }
    return "line " + std::to_string(line) + ", column " + std::to_string(column) + ": ";
  }

  std::string_view text_;
  Limits limits_;
  std::size_t pos_ = 0;
  std::string error_;
};

void writeString(std::string& out, const std::string& s) {
  out += '"';
  for (const char ch : s) {
    // Unsigned, because where char is signed the bytes of a UTF-8 sequence would be negative and
    // fall into the control character branch below. They are copied unchanged instead.
    const auto c = static_cast<unsigned char>(ch);
    if (c == '"') out += "\\\"";
    else if (c == '\\') out += "\\\\";
    else if (c == '\n') out += "\\n";
    else if (c == '\t') out += "\\t";
    else if (c == '\r') out += "\\r";
    else if (c < 0x20) {
      static constexpr char kHex[] = "0123456789abcdef";
      out += "\\u00";
      out += kHex[c >> 4];
      out += kHex[c & 0xF];
    } else {
      out += ch;
    }
  }
  out += '"';
}

bool isScalar(const Value& v) { return !v.asArray() && !v.asObject(); }

// The caller has already placed the cursor: the indent applies to the lines after the first, and
// no newline is added at the end.
void writeValue(std::string& out, const Value& v, int indent) {
  const std::string pad(static_cast<std::size_t>(indent) * 2, ' ');
  const std::string inner(static_cast<std::size_t>(indent + 1) * 2, ' ');
  if (v.isNull()) out += "null";
  else if (const bool* b = v.asBool()) out += *b ? "true" : "false";
  else if (const std::int64_t* n = v.asInt()) out += std::to_string(*n);
  else if (const std::string* s = v.asString()) writeString(out, *s);
  else if (const auto* a = v.asArray()) {
    if (a->empty()) {
      out += "[]";
      return;
    }
    // A row of numbers or short texts stays on one line: a table reads as a table.
    if (std::all_of(a->begin(), a->end(), isScalar)) {
      out += '[';
      for (std::size_t i = 0; i < a->size(); ++i) {
        if (i) out += ", ";
        writeValue(out, (*a)[i], indent + 1);
      }
      out += ']';
      return;
    }
    out += "[\n";
    for (std::size_t i = 0; i < a->size(); ++i) {
      out += inner;
      writeValue(out, (*a)[i], indent + 1);
      out += i + 1 < a->size() ? ",\n" : "\n";
    }
    out += pad + "]";
  } else if (const auto* o = v.asObject()) {
    if (o->empty()) {
      out += "{}";
      return;
    }
    out += "{\n";
    for (std::size_t i = 0; i < o->size(); ++i) {
      out += inner;
      writeString(out, (*o)[i].first);
      out += ": ";
      writeValue(out, (*o)[i].second, indent + 1);
      out += i + 1 < o->size() ? ",\n" : "\n";
    }
    out += pad + "}";
  }
}

}  // namespace

ParseResult parse(std::string_view text, Limits limits) { return Reader(text, limits).run(); }

std::string write(const Value& value) {
  std::string out;
  writeValue(out, value, 0);
  out += '\n';
  return out;
}

}  // namespace json
