/*
 * Reads JSON numbers and time texts from a Reader into C++ values, with range and type checks. The
 * number functions take a Number from the reader and branch on its kind; the time codecs share
 * read_parsed, which reads a string and runs a parser on it. Failures are reported through the
 * reader, and the output is assigned on success only.
 */
#include "orlix/json/codec.h"

#include <cmath>

#include "orlix/json/read_errors.h"

namespace orlix::json {
namespace detail {

// The bounds must satisfy min <= 0 <= max: max is cast to unsigned for the comparison, and an
// Unsigned number is not compared with min.
bool read_signed(Reader& r, std::int64_t min, std::int64_t max, std::string_view name, std::int64_t& out) {
  Number n;
  if (!r.read_number(n, name)) return false;
  switch (n.kind) {
    case Number::Kind::Unsigned:
      if (n.unsigned_value > static_cast<std::uint64_t>(max)) {
        return r.fail_value(errors::invalid_value(Unexpected::unsigned_integer(n.unsigned_value), name));
      }
      out = static_cast<std::int64_t>(n.unsigned_value);
      return true;
    case Number::Kind::Signed:
      if (n.signed_value < min || n.signed_value > max) {
        return r.fail_value(errors::invalid_value(Unexpected::signed_integer(n.signed_value), name));
      }
      out = n.signed_value;
      return true;
    case Number::Kind::Float:
      // A Float is refused by kind, even when its value is whole.
      return r.fail_value(errors::invalid_type(Unexpected::floating(n.float_value), name));
  }
  return false;
}

bool read_unsigned(Reader& r, std::uint64_t max, std::string_view name, std::uint64_t& out) {
  Number n;
  if (!r.read_number(n, name)) return false;
  switch (n.kind) {
    case Number::Kind::Unsigned:
      if (n.unsigned_value > max) {
        return r.fail_value(errors::invalid_value(Unexpected::unsigned_integer(n.unsigned_value), name));
      }
      out = n.unsigned_value;
      return true;
    case Number::Kind::Signed:
      // The kind alone decides here; the value is used just for the error text.
      return r.fail_value(errors::invalid_value(Unexpected::signed_integer(n.signed_value), name));
    case Number::Kind::Float:
      return r.fail_value(errors::invalid_type(Unexpected::floating(n.float_value), name));
  }
  return false;
}

// Accepts all three kinds without a range check. Integers beyond 2^53 may be rounded:
// 9007199254740993 becomes 9007199254740992.
bool read_float(Reader& r, std::string_view name, double& out) {
  Number n;
  if (!r.read_number(n, name)) return false;
  switch (n.kind) {
    case Number::Kind::Unsigned: out = static_cast<double>(n.unsigned_value); break;
    case Number::Kind::Signed: out = static_cast<double>(n.signed_value); break;
    case Number::Kind::Float: out = n.float_value; break;
  }
  return true;
}

float narrow_to_float(double v) {
  // Halfway between the largest float and the next power of two: from here on, rounding gives infinity.
  constexpr double kOverflow = 0x1.ffffffp127;
  // NaN and infinities skip this branch and survive the cast below. A finite value past the bound
  // gets the infinity of its sign, so 1e39 gives +inf and -1e39 gives -inf.
  if (std::isfinite(v) && std::fabs(v) >= kOverflow) {
    return v > 0 ? std::numeric_limits<float>::infinity() : -std::numeric_limits<float>::infinity();
  }
  return static_cast<float>(v);
}

}  // namespace detail

namespace {

// Reads a text and converts it with `parse`; a conversion failure is the parser's reason, at the text.
template <class T, class Parse>
bool read_parsed(Reader& r, std::string_view expected, Parse parse, T& out) {
  std::string text;
  if (!r.read_string(text, expected)) return false;
  auto parsed = parse(text);
  // The string itself was read correctly, so the failure is attached to the value through the
  // reader.
  if (!parsed) return r.fail_value(parsed.error().message());
  out = *parsed;
  return true;
}

}  // namespace

bool Codec<time::Timestamp>::read(Reader& r, time::Timestamp& out) {
  return read_parsed(r, "an RFC 3339 formatted date and time string", time::parse_rfc3339, out);
}

bool Codec<time::Date>::read(Reader& r, time::Date& out) {
  return read_parsed(r, "a formatted date string", time::parse_date, out);
}

bool Codec<time::TimeOfDay>::read(Reader& r, time::TimeOfDay& out) {
  return read_parsed(r, "a formatted time string", time::parse_time, out);
}

}  // namespace orlix::json
