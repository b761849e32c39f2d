#pragma once

// Enumerations whose values carry a code and a name: the device's code tables
// (FunctionCode, ParameterType, …) and the values the plug-ins' channels carry
// (Direction, MidiNotification, SleepWakeNotification). Each enumeration is one table
// of rows; lookups, the list of values, the text form and the comparisons come from
// here, and the table is checked while compiling: names unique, codes unique, and
// every named constant is a row of its table.
//
//   class Direction : public code_table::Enumeration<Direction> {
//    public:
//     static constexpr std::string_view kTypeName = "Direction";
//     static constexpr std::array<code_table::Row, 2> kRows{{{"input", 0}, {"output", 1}}};
//     static const Direction input;
//     static const Direction output;
//   };
//   inline constexpr Direction Direction::input = named("input");
//   inline constexpr Direction Direction::output = named("output");
//
// The enumeration class declares no constructors and no data members of its own: a
// value is its row's position, built only here, so values compare in table order.
// Rows are code_table::Row, a struct of its own with the fields `name` and `code` (and
// whatever else the class reads through row()), or the values of another enumeration
// (a subset of ParameterType: name and code are then that value's).
//
// Header only, standard library only.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <utility>

namespace code_table {

// One row: the value's name and the code it travels as.
struct Row {
  std::string_view name;
  int code;
};

// A row's name and code: the fields of a row struct, or name() and code() of an
// enumeration value that serves as a row.
template <class R>
constexpr std::string_view nameOf(const R& row) {
  if constexpr (requires { row.name(); }) {
    return row.name();
  } else {
    return row.name;
  }
}

template <class R>
constexpr int codeOf(const R& row) {
  if constexpr (requires { row.code(); }) {
    return row.code();
  } else {
    return row.code;
  }
}

// True when no two rows have the same key(row).
template <class Rows, class Key>
constexpr bool keysAreUnique(const Rows& rows, Key key) {
  for (std::size_t i = 0; i < rows.size(); ++i)
    for (std::size_t j = i + 1; j < rows.size(); ++j)
      if (key(rows[i]) == key(rows[j])) return false;
  return true;
}

namespace detail {
// Never defined: reached while compiling a constant that names no row, it stops the
// compilation with its name in the message.
void constantNamesNoRowOfItsTable();
}  // namespace detail

// The base of the enumeration class E, whose values are the rows of E::kRows in order.
template <class E>
class Enumeration {
 public:
  // The value whose code is `code`, or none.
  static constexpr std::optional<E> from(std::int64_t code) {
    const auto& rows = checkedRows();
    for (std::size_t i = 0; i < rows.size(); ++i)
      if (codeOf(rows[i]) == code) return at(i);
    return std::nullopt;
  }
  // All values in table order.
  static constexpr std::span<const E> values() { return Values::all; }

  constexpr int code() const { return codeOf(row()); }
  // The value's name alone, for example "input".
  constexpr std::string_view name() const { return nameOf(row()); }
  // The position in the table.
  constexpr int index() const { return index_; }
  // E::kTypeName + "." + name(), for example "Direction.input": log lines and keys.
  std::string toString() const {
    std::string text(E::kTypeName);
    text += '.';
    text += name();
    return text;
  }

  friend constexpr auto operator<=>(const Enumeration&, const Enumeration&) = default;
  friend std::ostream& operator<<(std::ostream& out, const E& value) { return out << value.toString(); }

 protected:
  // The value of the row named `name`, for defining the named constants; a name
  // that is not in the table does not compile.
  static consteval E named(std::string_view name) {
    const auto& rows = checkedRows();
    for (std::size_t i = 0; i < rows.size(); ++i)
      if (nameOf(rows[i]) == name) return at(i);
    detail::constantNamesNoRowOfItsTable();
    return at(0);
  }
  // This value's row, for the enumerations that carry more than a name and a code.
  constexpr const auto& row() const { return checkedRows()[index_]; }

 private:
  constexpr explicit Enumeration(std::size_t index) : index_(static_cast<std::uint8_t>(index)) {}

  static constexpr const auto& checkedRows() {
    static_assert(sizeof(E) == sizeof(Enumeration), "an enumeration holds nothing but its position");
    static_assert(!E::kRows.empty() && E::kRows.size() <= 256, "a table has 1 to 256 rows");
    static_assert(keysAreUnique(E::kRows, [](const auto& entry) { return nameOf(entry); }),
                  "two rows of the table have the same name");
    static_assert(keysAreUnique(E::kRows, [](const auto& entry) { return codeOf(entry); }),
                  "two rows of the table have the same code");
    return E::kRows;
  }

  static constexpr E at(std::size_t index) { return E{Enumeration(index)}; }

  template <std::size_t... I>
  static constexpr std::array<E, sizeof...(I)> makeValues(std::index_sequence<I...>) {
    return {{at(I)...}};
  }
  // Built on first use, when E is complete.
  struct Values {
    static constexpr auto all = makeValues(std::make_index_sequence<E::kRows.size()>());
  };

  std::uint8_t index_;
};

}  // namespace code_table
