// The texts of reading failures, shared by the text and value readers and by every record reader.
//   errors::invalid_type(Unexpected::signed_integer(5), "a string")  -> "invalid type: integer `5`, expected a string"
//   errors::unknown_variant("x", names)                               -> "unknown variant `x`, expected `a` or `b`"
// A found value is shown by its kind: string "text" (quoted, control characters escaped), integer `5`, floating
// point `3.0` (shortest digits that read back, never an exponent, always a decimal point), boolean `true`, null,
// sequence, map, unit variant. Lists of accepted names read `a` for one, `a` or `b` for two and
// one of `a`, `b`, `c` for more.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace orlix::json {

// What a reader met where it wanted something else.
class Unexpected {
 public:
  static Unexpected string(std::string_view text) { return {Kind::String, text}; }
  static Unexpected unsigned_integer(std::uint64_t v) { Unexpected u{Kind::Unsigned, {}}; u.unsigned_ = v; return u; }
  static Unexpected signed_integer(std::int64_t v) { Unexpected u{Kind::Signed, {}}; u.signed_ = v; return u; }
  static Unexpected floating(double v) { Unexpected u{Kind::Float, {}}; u.float_ = v; return u; }
  static Unexpected boolean(bool v) { Unexpected u{Kind::Bool, {}}; u.bool_ = v; return u; }
  static Unexpected null() { return {Kind::Null, {}}; }
  static Unexpected sequence() { return {Kind::Sequence, {}}; }
  static Unexpected map() { return {Kind::Map, {}}; }
  static Unexpected unit_variant() { return {Kind::UnitVariant, {}}; }

  bool is_null() const { return kind_ == Kind::Null; }
  // The rendering described at the top of this file. `text` of a string is only borrowed.
  std::string to_string() const;

 private:
  enum class Kind { String, Unsigned, Signed, Float, Bool, Null, Sequence, Map, UnitVariant };
  Unexpected(Kind kind, std::string_view text) : kind_(kind), text_(text) {}

  Kind kind_;
  std::string_view text_;
  std::uint64_t unsigned_ = 0;
  std::int64_t signed_ = 0;
  double float_ = 0;
  bool bool_ = false;
};

namespace errors {

// "invalid type: {found}, expected {expected}"; a found null reads "invalid type: null, ...".
std::string invalid_type(const Unexpected& found, std::string_view expected);
// "invalid value: {found}, expected {expected}"
std::string invalid_value(const Unexpected& found, std::string_view expected);
// "invalid length {length}, expected {expected}"
std::string invalid_length(std::size_t length, std::string_view expected);
// "missing field `{key}`"
std::string missing_field(std::string_view key);
// "duplicate field `{key}`"
std::string duplicate_field(std::string_view key);
// "unknown field `{key}`, expected {names}" ("there are no fields" when `names` is empty)
std::string unknown_field(std::string_view key, std::span<const std::string_view> names);
// "unknown variant `{name}`, expected {names}" ("there are no variants" when `names` is empty)
std::string unknown_variant(std::string_view name, std::span<const std::string_view> names);
// `a` / `a` or `b` / one of `a`, `b`, `c`
std::string one_of(std::span<const std::string_view> names);
// The wanted part of a record read from a too short array: "{expecting} with {n} elements" ("1 element").
std::string with_elements(std::string_view expecting, std::size_t count);

}  // namespace errors
}  // namespace orlix::json
