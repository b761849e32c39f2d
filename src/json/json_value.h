#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace json {

// A JSON document as the snapshot files and mirel-cli's output need it: null, true/false, whole numbers,
// UTF-8 text, arrays and objects whose members keep their order. Fractions and
// exponents are not whole numbers and are refused when read.
class Value {
 public:
  using Array = std::vector<Value>;
  using Member = std::pair<std::string, Value>;
  using Object = std::vector<Member>;

  Value() = default;  // null
  Value(std::nullptr_t) {}
  Value(bool b) : v_(b) {}
  Value(int n) : v_(static_cast<std::int64_t>(n)) {}
  Value(std::int64_t n) : v_(n) {}
  Value(std::string s) : v_(std::move(s)) {}
  Value(const char* s) : v_(std::string(s)) {}
  Value(Array a) : v_(std::make_shared<Array>(std::move(a))) {}
  Value(Object o) : v_(std::make_shared<Object>(std::move(o))) {}

  bool isNull() const { return std::holds_alternative<std::monostate>(v_); }
  const bool* asBool() const { return std::get_if<bool>(&v_); }
  const std::int64_t* asInt() const { return std::get_if<std::int64_t>(&v_); }
  const std::string* asString() const { return std::get_if<std::string>(&v_); }
  const Array* asArray() const;
  const Object* asObject() const;

  // The member named `key` of an object, or nullptr (also when this is no object).
  const Value* find(std::string_view key) const;

 private:
  std::variant<std::monostate, bool, std::int64_t, std::string, std::shared_ptr<const Array>,
               std::shared_ptr<const Object>>
      v_;
};

// What a reader accepts at most: a file larger than this is refused before it is
// read, and nesting deeper than this is refused while reading, so no input can make
// the reader use unbounded memory or stack.
struct Limits {
  std::size_t maxBytes = 1 << 20;
  int maxDepth = 16;
};

struct ParseResult {
  std::optional<Value> value;  // none when the text is no valid document
  std::string error;           // why, with the line and column ("line 3, column 7: …")
};

// Strict JSON (RFC 8259): one value, surrounded by white space only; strings must be
// valid UTF-8 and their \u escapes valid UTF-16; an object must not name a member
// twice; numbers must be whole and fit in 64 bits. Never throws.
ParseResult parse(std::string_view text, Limits limits = {});

// The document as indented text (two spaces), arrays of numbers and short texts on one
// line, ending with a line break. Texts are written as UTF-8 with the required escapes.
std::string write(const Value& value);

}  // namespace json
