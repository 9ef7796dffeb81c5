// Reading one document into a typed value, and writing a typed value as compact JSON text.
//   Result<Tag> t = json::from_text<Tag>(R"({"name":"x"})");      // text reader
//   Result<Tag> b = json::from_bytes<Tag>(reply_body);             // text reader over the raw bytes
//   Result<Tag> v = json::from_value<Tag>(args);                   // value reader
//   Result<json::Value> any = json::parse_value(text);             // free-form value, same strictness
//   std::string s = json::to_text(tag);                            // compact, members in declared order
// A failure is error::Error::serialization(JsonError); its message is the reading error's text. The text and byte
// readers fill in JsonError::line and ::column (1-based line, counting '\n'; column counted in bytes since the
// last '\n'), the value reader leaves them 0. Position rule, the one of the usual strict one-pass JSON readers:
//   - a failure found on a byte only looked at (a syntax error before or at a token: "expected value",
//     "key must be a string", "trailing characters", "trailing comma", "EOF while parsing a list", the depth
//     limit, ...) is placed at that byte, or at the end of input when there is none;
//   - a failure found after consuming a token (an invalid type or value, an unknown name, an unparsable date,
//     a bad escape or literal) is placed at the last byte consumed: for `{"name":5}` read as text, column 9;
//     an array or object found where a scalar was wanted is not consumed, so the failure is placed at the byte
//     before it (the colon, or whitespace after it);
//   - a failure of a record as a whole (missing, duplicate or unknown field, array too short) is placed after
//     the reader has looked for the record's closing bracket: `{}` missing `name` is at column 2, a duplicate
//     key at the last byte of the key (or of whitespace after it); with no enclosing record (a tagged choice at
//     the top level written as a bare name) it has no position.
// Readers are pure functions of their input; any thread may call them.
//
// Free-form values (parse_value, json::Value fields) read integers as u64 (non-negative) or i64 (negative),
// everything else, and -0, as a finite f64 ("number out of range" when the value is infinite); arrays and objects
// may nest 127 levels. An object holding a key twice, at any depth, fails with the records' "duplicate field `k`"
// (a json::Value has room for one value per key, and command arguments parsed here are read as records later).
// The values of keys a record does not know are skipped without being kept: they must be well-formed, with
// strings checked as strictly as parse_value checks them, but a key repeated inside them is not looked for.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "orlix/core/result.h"
#include "orlix/json/reader.h"
#include "orlix/json/value.h"

namespace orlix::json {

template <class T>
struct Codec;

namespace detail {

using ReadRoot = bool (*)(Reader& r, void* target);

template <class T>
bool read_root(Reader& r, void* target) {
  return Codec<T>::read(r, *static_cast<T*>(target));
}

// Runs `read_root` over one document and checks that nothing but whitespace follows it.
Status read_text_document(std::string_view text, ReadRoot read_root, void* target);
Status read_value_document(const Value& value, ReadRoot read_root, void* target);

}  // namespace detail

template <class T>
Result<T> from_text(std::string_view text) {
  T out{};
  if (Status s = detail::read_text_document(text, &detail::read_root<T>, &out); !s) return std::move(s).error();
  return out;
}

template <class T>
Result<T> from_bytes(std::span<const std::uint8_t> bytes) {
  return from_text<T>(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

template <class T>
Result<T> from_value(const Value& value) {
  T out{};
  if (Status s = detail::read_value_document(value, &detail::read_root<T>, &out); !s) return std::move(s).error();
  return out;
}

// A free-form JSON value from text (see above).
Result<Value> parse_value(std::string_view text);
// As parse_value, but a key repeated in one object keeps its last value instead of failing, as a generic JSON
// object does: for stored texts whose unknown keys must survive a rewrite even when a writer repeated a key.
Result<Value> parse_value_keeping_last(std::string_view text);

// Appends the compact JSON of `v` to `out`.
template <class T>
void write(std::string& out, const T& v) {
  Codec<T>::write(out, v);
}

template <class T>
std::string to_text(const T& v) {
  std::string out;
  out.reserve(128);
  Codec<T>::write(out, v);
  return out;
}

}  // namespace orlix::json
