// json::Codec<T>: how a field type is read through a json::Reader and written as compact JSON.
// Provided here: std::string ("a string"), bool ("a boolean"), integers of 8 to 64 bits ("u8" ... "i64"; a
// number with a fraction or an exponent is an invalid type, an integer outside the range an invalid value),
// float and double ("f32", "f64"; any JSON number, a float rounded to single precision), std::optional<T>
// (null or absent is none), std::vector<T> ("a sequence"), json::Value (anything), time::Timestamp (RFC 3339 text
// with Z or an offset, kept in UTC, written with Z), time::Date ("YYYY-MM-DD") and time::TimeOfDay ("HH:MM:SS").
// Records, enumerations and tagged choices get theirs from orlix/json/record.h.
// Specialise Codec<T> for a type with a shape of its own:
//   template <> struct json::Codec<Envelope> {
//     static bool read(Reader& r, Envelope& out);         // false on failure; the reader keeps the error
//     static void write(std::string& out, const Envelope& v);
//   };
#pragma once

#include <concepts>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "orlix/core/timestamp.h"
#include "orlix/json/reader.h"
#include "orlix/json/value.h"
#include "orlix/json/writer.h"

namespace orlix::json {

template <class T>
struct Codec;

namespace detail {

// An integer within [min, max]; the failures of the integer value types.
bool read_signed(Reader& r, std::int64_t min, std::int64_t max, std::string_view name, std::int64_t& out);
bool read_unsigned(Reader& r, std::uint64_t max, std::string_view name, std::uint64_t& out);
// Any JSON number as a double.
bool read_float(Reader& r, std::string_view name, double& out);
// A double rounded to the nearest float; beyond the float range it is infinite.
float narrow_to_float(double v);

template <class T>
constexpr std::string_view integer_name() {
  constexpr bool s = std::is_signed_v<T>;
  if constexpr (sizeof(T) == 1) return s ? "i8" : "u8";
  if constexpr (sizeof(T) == 2) return s ? "i16" : "u16";
  if constexpr (sizeof(T) == 4) return s ? "i32" : "u32";
  if constexpr (sizeof(T) == 8) return s ? "i64" : "u64";
}

template <class T>
concept JsonInteger = std::integral<T> && !std::same_as<T, bool> && !std::same_as<T, char> &&
                      !std::same_as<T, char8_t> && !std::same_as<T, char16_t> && !std::same_as<T, char32_t> &&
                      !std::same_as<T, wchar_t>;

}  // namespace detail

template <>
struct Codec<std::string> {
  static bool read(Reader& r, std::string& out) { return r.read_string(out, "a string"); }
  static void write(std::string& out, const std::string& v) { write_string(out, v); }
};

template <>
struct Codec<bool> {
  static bool read(Reader& r, bool& out) { return r.read_bool(out); }
  static void write(std::string& out, bool v) { write_bool(out, v); }
};

template <detail::JsonInteger T>
struct Codec<T> {
  static bool read(Reader& r, T& out) {
    if constexpr (std::is_signed_v<T>) {
      std::int64_t v = 0;
      if (!detail::read_signed(r, std::numeric_limits<T>::min(), std::numeric_limits<T>::max(),
                               detail::integer_name<T>(), v)) {
        return false;
      }
      out = static_cast<T>(v);
    } else {
      std::uint64_t v = 0;
      if (!detail::read_unsigned(r, std::numeric_limits<T>::max(), detail::integer_name<T>(), v)) return false;
      out = static_cast<T>(v);
    }
    return true;
  }
  static void write(std::string& out, T v) {
    if constexpr (std::is_signed_v<T>) {
      write_i64(out, v);
    } else {
      write_u64(out, v);
    }
  }
};

template <>
struct Codec<float> {
  static bool read(Reader& r, float& out) {
    double v = 0;
    if (!detail::read_float(r, "f32", v)) return false;
    out = detail::narrow_to_float(v);
    return true;
  }
  static void write(std::string& out, float v) { write_f32(out, v); }
};

template <>
struct Codec<double> {
  static bool read(Reader& r, double& out) { return detail::read_float(r, "f64", out); }
  static void write(std::string& out, double v) { write_f64(out, v); }
};

template <>
struct Codec<Value> {
  static bool read(Reader& r, Value& out) { return r.read_any(out); }
  static void write(std::string& out, const Value& v) { json_value_write_compact(out, v); }
};

template <>
struct Codec<time::Timestamp> {
  static bool read(Reader& r, time::Timestamp& out);
  static void write(std::string& out, const time::Timestamp& v) { write_timestamp(out, v); }
};

template <>
struct Codec<time::Date> {
  static bool read(Reader& r, time::Date& out);
  static void write(std::string& out, const time::Date& v) { write_date(out, v); }
};

template <>
struct Codec<time::TimeOfDay> {
  static bool read(Reader& r, time::TimeOfDay& out);
  static void write(std::string& out, const time::TimeOfDay& v) { write_time(out, v); }
};

template <class T>
struct Codec<std::optional<T>> {
  static bool read(Reader& r, std::optional<T>& out) {
    bool was_null = false;
    if (!r.read_null(was_null)) return false;
    if (was_null) {
      out.reset();
      return true;
    }
    return Codec<T>::read(r, out.emplace());
  }
  static void write(std::string& out, const std::optional<T>& v) {
    if (v) {
      Codec<T>::write(out, *v);
    } else {
      write_null(out);
    }
  }
};

template <class T>
struct Codec<std::vector<T>> {
  static bool read(Reader& r, std::vector<T>& out) {
    out.clear();
    if (!r.begin_array("a sequence")) return false;
    for (;;) {
      bool present = false;
      if (!r.next_element(present) || !present) break;
      T element{};
      if (!Codec<T>::read(r, element)) break;
      out.push_back(std::move(element));
    }
    return r.end_array();
  }
  static void write(std::string& out, const std::vector<T>& v) {
    out += '[';
    for (std::size_t i = 0; i < v.size(); ++i) {
      if (i > 0) out += ',';
      Codec<T>::write(out, v[i]);
    }
    out += ']';
  }
};

}  // namespace orlix::json
