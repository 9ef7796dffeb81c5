/*
 * Builds the texts of JSON read failures: what was found, what was expected, and which names are
 * allowed. Unexpected::to_string describes the value met, and the functions in errors put that
 * description or a name into a fixed sentence. They only return strings; the position of a failure
 * is not part of them.
 */
#include "orlix/json/read_errors.h"

#include <fmt/format.h>

#include <charconv>
#include <cmath>
#include <cstdlib>

#include "orlix/core/quoted.h"

namespace orlix::json {
namespace {

// Shortest digits that read back to `v`, laid out without an exponent, with ".0" when no point is written.
std::string render_float(double v) {
  if (std::isnan(v)) return "NaN";
  if (std::isinf(v)) return v < 0 ? "-inf" : "inf";
  char buf[64];
  // Without a precision, to_chars writes the shortest digits that round-trip. These need at most
  // 24 characters, as in -1.2345678901234567e-308, so the buffer cannot run out.
  auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific);
  std::string_view sci(buf, static_cast<std::size_t>(res.ptr - buf));
  std::string out;
  if (!sci.empty() && sci.front() == '-') {
    out += '-';
    sci.remove_prefix(1);
  }
  const auto e_at = sci.find('e');
  std::string digits;
  // Only the digits are kept, with the point dropped; the exponent then decides where it goes
  // back: 1.25e+01 leaves "125" and 1.
  for (char c : sci.substr(0, e_at)) {
    if (c != '.') digits += c;
  }
  std::string_view exponent_text = sci.substr(e_at + 1);
  // from_chars does not accept a leading plus sign, which to_chars writes for exponents of zero
  // and above.
  if (exponent_text.starts_with('+')) exponent_text.remove_prefix(1);
  int exponent = 0;
  std::from_chars(exponent_text.data(), exponent_text.data() + exponent_text.size(), exponent);
  if (exponent >= 0) {
    // The count of digits before the point. For 1500 the digits are "15" and the exponent 3, so
    // two zeros and ".0" follow; for 12.5 the digits "125" are cut after two.
    const auto int_digits = static_cast<std::size_t>(exponent) + 1;
    if (digits.size() <= int_digits) {
      out += digits;
      out.append(int_digits - digits.size(), '0');
      out += ".0";
    } else {
      out += digits.substr(0, int_digits);
      out += '.';
      out += digits.substr(int_digits);
    }
  } else {
    out += "0.";
    // 0.00125 is 1.25e-03, so two zeros come between the point and "125".
    out.append(static_cast<std::size_t>(-exponent - 1), '0');
    out += digits;
  }
  return out;
}

}  // namespace

std::string Unexpected::to_string() const {
  switch (kind_) {
    // Strings go through quoted, so a line break in the input cannot split the message.
    case Kind::String: return "string " + text::quoted(text_);
    case Kind::Unsigned: return fmt::format("integer `{}`", unsigned_);
    case Kind::Signed: return fmt::format("integer `{}`", signed_);
    case Kind::Float: return fmt::format("floating point `{}`", render_float(float_));
    case Kind::Bool: return fmt::format("boolean `{}`", bool_ ? "true" : "false");
    case Kind::Null: return "null";
    case Kind::Sequence: return "sequence";
    case Kind::Map: return "map";
    case Kind::UnitVariant: return "unit variant";
  }
  return {};
}

namespace errors {

std::string invalid_type(const Unexpected& found, std::string_view expected) {
  return fmt::format("invalid type: {}, expected {}", found.to_string(), expected);
}

std::string invalid_value(const Unexpected& found, std::string_view expected) {
  return fmt::format("invalid value: {}, expected {}", found.to_string(), expected);
}

std::string invalid_length(std::size_t length, std::string_view expected) {
  return fmt::format("invalid length {}, expected {}", length, expected);
}

std::string missing_field(std::string_view key) { return fmt::format("missing field `{}`", key); }

std::string duplicate_field(std::string_view key) { return fmt::format("duplicate field `{}`", key); }

std::string unknown_field(std::string_view key, std::span<const std::string_view> names) {
  // one_of has no wording for an empty list, so that case is answered here.
  if (names.empty()) return fmt::format("unknown field `{}`, there are no fields", key);
  return fmt::format("unknown field `{}`, expected {}", key, one_of(names));
}

std::string unknown_variant(std::string_view name, std::span<const std::string_view> names) {
  if (names.empty()) return fmt::format("unknown variant `{}`, there are no variants", name);
  return fmt::format("unknown variant `{}`, expected {}", name, one_of(names));
}

// One name stands alone, two are joined by "or", and three or more read "one of `a`, `b`, `c`".
std::string one_of(std::span<const std::string_view> names) {
  if (names.size() == 1) return fmt::format("`{}`", names[0]);
  if (names.size() == 2) return fmt::format("`{}` or `{}`", names[0], names[1]);
  std::string out = "one of ";
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i > 0) out += ", ";
    out += fmt::format("`{}`", names[i]);
  }
  return out;
}

std::string with_elements(std::string_view expecting, std::size_t count) {
  if (count == 1) return fmt::format("{} with 1 element", expecting);
  return fmt::format("{} with {} elements", expecting, count);
}

}  // namespace errors
}  // namespace orlix::json
