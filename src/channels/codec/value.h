#pragma once

// The values that travel on channels between the application and its plug-ins.
// Shared by the application (target `channels`) and the plug-in SDK, so it uses the
// standard library only.

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace channels {

class Value;

using Bytes = std::vector<std::uint8_t>;
using ValueList = std::vector<Value>;
// A map keeps its entries in insertion order; keys are values of any kind, in
// practice texts. The codec does not merge equal keys; Value::find takes the first.
using ValueMap = std::vector<std::pair<Value, Value>>;

// One channel value: null, boolean, 32- or 64-bit integer, 64-bit float, UTF-8 text,
// byte array, list or map. An immutable-by-habit value type with value equality;
// 32- and 64-bit integers are different kinds (they differ on the wire), so
// Value(std::int32_t{1}) != Value(std::int64_t{1}).
class Value {
 public:
  // The kinds in the order of the alternatives of Storage.
  enum class Kind { null, boolean, int32, int64, float64, text, bytes, list, map };
  using Storage =
      std::variant<std::monostate, bool, std::int32_t, std::int64_t, double, std::string, Bytes, ValueList, ValueMap>;

  Value() = default;
  Value(std::nullptr_t) {}  // NOLINT(google-explicit-constructor): null reads naturally
  Value(bool v) : data_(v) {}                         // NOLINT
  Value(std::int32_t v) : data_(v) {}                 // NOLINT
  Value(std::int64_t v) : data_(v) {}                 // NOLINT
  Value(double v) : data_(v) {}                       // NOLINT
  Value(std::string v) : data_(std::move(v)) {}       // NOLINT
  Value(std::string_view v) : data_(std::string(v)) {}  // NOLINT
  Value(const char* v) : data_(std::string(v)) {}     // NOLINT
  Value(Bytes v) : data_(std::move(v)) {}             // NOLINT
  Value(ValueList v) : data_(std::move(v)) {}         // NOLINT
  Value(ValueMap v) : data_(std::move(v)) {}          // NOLINT

  Kind kind() const { return static_cast<Kind>(data_.index()); }
  bool isNull() const { return kind() == Kind::null; }

  // The alternative when this value holds a T, otherwise nullptr.
  template <class T>
  const T* get() const {
    return std::get_if<T>(&data_);
  }

  std::optional<bool> asBool() const;
  // A 32- or 64-bit integer, widened; none for any other kind.
  std::optional<std::int64_t> asInteger() const;
  const std::string* asText() const { return get<std::string>(); }
  const Bytes* asBytes() const { return get<Bytes>(); }
  const ValueList* asList() const { return get<ValueList>(); }
  const ValueMap* asMap() const { return get<ValueMap>(); }

  // When this is a map: the value of the first entry whose key is the text `key`.
  // nullptr when there is none or this is not a map.
  const Value* find(std::string_view key) const;

  const Storage& storage() const { return data_; }

  friend bool operator==(const Value& a, const Value& b);

 private:
  Storage data_;
};

// A readable one-line form for logs and test failures, for example
// {"direction": 1, "msg": bytes[3]{f0 7e f7}}.
std::string describe(const Value& value);
std::ostream& operator<<(std::ostream& out, const Value& value);

}  // namespace channels
