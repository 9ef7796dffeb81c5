// The compact JSON writer. Records are written straight into a caller's buffer, member by member, in their
// declared order; nothing is sorted except the keys of a free-form json::Value object (ascending byte order).
//   std::string out; out.reserve(128);
//   json::ObjectWriter obj(out);
//   obj.field_i64("id", 42); obj.field_opt_string("title", std::nullopt); obj.close();   // {"id":42,"title":null}
// Number forms: integers in plain decimal; floats from the shortest digits that read back at their own width,
// plain notation for decimal exponents -5..15 (f64) or -6..12 (f32) and scientific otherwise
// (1000000000000000.0, 0.00001, 1e+16, 1.5e-7); NaN and infinities are written as null.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "orlix/core/timestamp.h"
#include "orlix/json/value.h"

namespace orlix::json {

// Single values appended to `out`.
void write_string(std::string& out, std::string_view text);  // quoted, with the minimal escapes; each byte
                                                             // of ill-formed UTF-8 written as U+FFFD
void write_i64(std::string& out, std::int64_t v);
void write_u64(std::string& out, std::uint64_t v);
void write_f64(std::string& out, double v);  // null when not finite
void write_f32(std::string& out, float v);   // null when not finite; shortest digits at 32-bit width
void write_bool(std::string& out, bool v);
void write_null(std::string& out);
void write_date(std::string& out, const time::Date& d);
void write_time(std::string& out, const time::TimeOfDay& t);
void write_timestamp(std::string& out, const time::Timestamp& ts);  // RFC 3339 ending in "Z"
void json_value_write_compact(std::string& out, const Value& v);

// One object under construction. The destructor does not close it; call close() once.
class ObjectWriter {
 public:
  explicit ObjectWriter(std::string& out);
  // Writes the key (with a leading comma after the first member) and the colon; the caller writes the value.
  std::string& key(std::string_view k);
  void close();

  void field_i64(std::string_view k, std::int64_t v);
  void field_opt_i64(std::string_view k, std::optional<std::int64_t> v);
  void field_i32(std::string_view k, std::int32_t v);
  void field_opt_i32(std::string_view k, std::optional<std::int32_t> v);
  void field_u8(std::string_view k, std::uint8_t v);
  void field_u32(std::string_view k, std::uint32_t v);
  void field_opt_u32(std::string_view k, std::optional<std::uint32_t> v);
  void field_u64(std::string_view k, std::uint64_t v);
  void field_opt_u64(std::string_view k, std::optional<std::uint64_t> v);
  void field_f32(std::string_view k, float v);
  void field_opt_f32(std::string_view k, std::optional<float> v);
  void field_f64(std::string_view k, double v);
  void field_opt_f64(std::string_view k, std::optional<double> v);
  void field_bool(std::string_view k, bool v);
  void field_opt_bool(std::string_view k, std::optional<bool> v);
  void field_str(std::string_view k, std::string_view v);
  void field_opt_string(std::string_view k, const std::optional<std::string>& v);
  void field_string_list(std::string_view k, std::span<const std::string> v);
  void field_i64_list(std::string_view k, std::span<const std::int64_t> v);
  void field_text_map(std::string_view k, const std::map<std::string, std::string>& v);
  void field_opt_date(std::string_view k, const std::optional<time::Date>& v);
  void field_opt_time(std::string_view k, const std::optional<time::TimeOfDay>& v);
  void field_datetime(std::string_view k, const time::Timestamp& v);
  void field_opt_datetime(std::string_view k, const std::optional<time::Timestamp>& v);
  void field_opt_value(std::string_view k, const std::optional<Value>& v);

 private:
  std::string& out_;
  bool has_member_ = false;
};

// Conversions built on the writer.
std::string json_value_to_string(const Value& v);
std::optional<std::string> value_to_json_text_opt(const std::optional<Value>& v);  // absent stays absent
std::string string_list_to_json(std::span<const std::string> items);                // ["a","b"]
Value json_string_array_value(const std::optional<std::vector<std::string>>& items);  // null when absent
std::string live_type_message_to_json(std::string_view type);                        // {"type":"stop_recording"}
std::string live_audio_chunk_message_to_json(std::string_view type, std::span<const std::uint8_t> audio);

}  // namespace orlix::json
