/*
 * Writes compact JSON by appending to a caller's string. The write_* functions each append one
 * value; ObjectWriter adds braces, commas and keys around them, and nested writers share the same
 * buffer. Because output goes straight into the text, the order of calls is the order of members,
 * and an object is complete only after close. The functions at the end build whole texts from
 * these parts.
 */
#include <charconv>

#include <nlohmann/json.hpp>

#include "orlix/core/base64.h"
#include "orlix/core/utf8.h"
#include "orlix/json/writer.h"

namespace orlix::json {
namespace {

// Initial capacity of a stand-alone text; most replies fit without growing.
constexpr std::size_t kStandaloneCapacity = 128;

// The escape of a byte that cannot appear raw inside a string literal, or nullptr when it can.
// Only '"', '\\' and U+0000..U+001F are escaped; '/', U+007F and well-formed UTF-8 sequences pass through.
const char* escape_of(unsigned char c) {
  switch (c) {
    case '"': return "\\\"";
    case '\\': return "\\\\";
    case '\b': return "\\b";
    case '\t': return "\\t";
    case '\n': return "\\n";
    case '\f': return "\\f";
    case '\r': return "\\r";
    default: return nullptr;
  }
}

bool needs_escape(unsigned char c) { return c < 0x20 || c == '"' || c == '\\'; }

template <class Int>
void write_integer(std::string& out, Int v) {
  // The longest 64-bit integers take 20 characters, sign included. to_chars adds no terminator,
  // hence the append up to the end pointer.
  char buf[24];
  char* end = std::to_chars(buf, buf + sizeof buf, v).ptr;
  out.append(buf, end);
}

void write_string_array(std::string& out, std::span<const std::string> items) {
  out += '[';
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i > 0) out += ',';
    write_string(out, items[i]);
  }
  out += ']';
}

}  // namespace

void write_string(std::string& out, std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  out += '"';
  // Start of the bytes not yet copied. Clean stretches are appended in one piece when something
  // must be replaced, or at the end.
  std::size_t run_start = 0;
  for (std::size_t i = 0; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c >= 0x80) {
      // A well-formed sequence is copied with its run; each byte of an ill-formed one becomes U+FFFD, so a
      // damaged stored text still gives valid UTF-8 and a reader keeps the rest of the reply.
      const std::size_t start = i;
      // The call moves i past what it examined, which is why start was saved to know where the
      // clean run stops.
      if (text::utf8::next(text, i) != text::utf8::kInvalid) continue;
      out.append(text.data() + run_start, start - run_start);
      out += "\xEF\xBF\xBD";
      run_start = i;
      continue;
    }
    ++i;
    if (!needs_escape(c)) continue;
    // i is already past the character, so the run ends at i - 1. For a"b the quote is met with i =
    // 2: one byte, a, is copied, then the escape, and the next run starts at b.
    out.append(text.data() + run_start, i - 1 - run_start);
    if (const char* escape = escape_of(c)) {
      out += escape;
    } else {
      const char unicode[] = {'\\', 'u', '0', '0', kHex[c >> 4], kHex[c & 0xF]};
      out.append(unicode, sizeof unicode);
    }
    run_start = i;
  }
  // Copies the tail after the last replacement, or the whole text if there was none.
  out.append(text.data() + run_start, text.size() - run_start);
  out += '"';
}

void write_i64(std::string& out, std::int64_t v) { write_integer(out, v); }
void write_u64(std::string& out, std::uint64_t v) { write_integer(out, v); }
void write_bool(std::string& out, bool v) { out += v ? "true" : "false"; }
void write_null(std::string& out) { out += "null"; }

void write_date(std::string& out, const time::Date& d) {
  out += '"';
  time::append_date(out, d);
  out += '"';
}

void write_time(std::string& out, const time::TimeOfDay& t) {
  out += '"';
  time::append_time(out, t);
  out += '"';
}

void write_timestamp(std::string& out, const time::Timestamp& ts) {
  out += '"';
  time::append_timestamp(out, ts, time::UtcDesignator::Z);
  out += '"';
}

// Recurses into arrays and objects, so stack use grows with the nesting depth of the value.
void json_value_write_compact(std::string& out, const Value& v) {
  switch (v.type()) {
    case Value::value_t::null:
    // A discarded value has no JSON form; null keeps the surrounding text valid.
    case Value::value_t::discarded: write_null(out); return;
    case Value::value_t::boolean: write_bool(out, v.get<bool>()); return;
    case Value::value_t::number_integer: write_i64(out, v.get<std::int64_t>()); return;
    case Value::value_t::number_unsigned: write_u64(out, v.get<std::uint64_t>()); return;
    case Value::value_t::number_float: write_f64(out, v.get<double>()); return;
    // get_ref reads the string in place, where get would copy it.
    case Value::value_t::string: write_string(out, v.get_ref<const Value::string_t&>()); return;
    case Value::value_t::array: {
      out += '[';
      bool first = true;
      for (const Value& element : v.get_ref<const Value::array_t&>()) {
        if (!first) out += ',';
        first = false;
        json_value_write_compact(out, element);
      }
      out += ']';
      return;
    }
    case Value::value_t::object: {
      // object_t is an ordered map, so iteration already gives ascending key order.
      out += '{';
      bool first = true;
      for (const auto& [key, member] : v.get_ref<const Value::object_t&>()) {
        if (!first) out += ',';
        first = false;
        write_string(out, key);
        out += ':';
        json_value_write_compact(out, member);
      }
      out += '}';
      return;
    }
    case Value::value_t::binary: {
      // Not produced by any reader; written as its bytes so the text stays valid JSON.
      out += '[';
      bool first = true;
      for (const std::uint8_t byte : v.get_binary()) {
        if (!first) out += ',';
        first = false;
        write_u64(out, byte);
      }
      out += ']';
      return;
    }
  }
}

// Opens the object at once and keeps a reference to the string, which must outlive the writer. The
// closing brace comes from close, to be called once after the last member.
ObjectWriter::ObjectWriter(std::string& out) : out_(out) { out_ += '{'; }

// Writes the comma if needed, the key and the colon, then returns the buffer for the value. Each
// call must be followed by exactly one value, or the text is no longer valid JSON.
std::string& ObjectWriter::key(std::string_view k) {
  if (has_member_) out_ += ',';
  has_member_ = true;
  write_string(out_, k);
  out_ += ':';
  return out_;
}

void ObjectWriter::close() { out_ += '}'; }

void ObjectWriter::field_i64(std::string_view k, std::int64_t v) { write_i64(key(k), v); }

void ObjectWriter::field_opt_i64(std::string_view k, std::optional<std::int64_t> v) {
  // Only the chosen branch runs, so the key is written once. An empty optional still yields a
  // member, with the value null, and the other field_opt_ functions do the same.
  v ? write_i64(key(k), *v) : write_null(key(k));
}

void ObjectWriter::field_i32(std::string_view k, std::int32_t v) { write_i64(key(k), v); }

void ObjectWriter::field_opt_i32(std::string_view k, std::optional<std::int32_t> v) {
  v ? write_i64(key(k), *v) : write_null(key(k));
}

// Going through the 64-bit writer makes the byte 65 come out as the number 65, not as a letter.
void ObjectWriter::field_u8(std::string_view k, std::uint8_t v) { write_u64(key(k), v); }

void ObjectWriter::field_u32(std::string_view k, std::uint32_t v) { write_u64(key(k), v); }

void ObjectWriter::field_opt_u32(std::string_view k, std::optional<std::uint32_t> v) {
  v ? write_u64(key(k), *v) : write_null(key(k));
}

void ObjectWriter::field_u64(std::string_view k, std::uint64_t v) { write_u64(key(k), v); }

void ObjectWriter::field_opt_u64(std::string_view k, std::optional<std::uint64_t> v) {
  v ? write_u64(key(k), *v) : write_null(key(k));
}

// Stays at float width on purpose: 0.1f is written as 0.1, while widening it to double first would
// give 0.10000000149011612. NaN and infinities become null.
void ObjectWriter::field_f32(std::string_view k, float v) { write_f32(key(k), v); }

void ObjectWriter::field_opt_f32(std::string_view k, std::optional<float> v) {
  v ? write_f32(key(k), *v) : write_null(key(k));
}

void ObjectWriter::field_f64(std::string_view k, double v) { write_f64(key(k), v); }

void ObjectWriter::field_opt_f64(std::string_view k, std::optional<double> v) {
  v ? write_f64(key(k), *v) : write_null(key(k));
}

void ObjectWriter::field_bool(std::string_view k, bool v) { write_bool(key(k), v); }

void ObjectWriter::field_opt_bool(std::string_view k, std::optional<bool> v) {
  v ? write_bool(key(k), *v) : write_null(key(k));
}

void ObjectWriter::field_str(std::string_view k, std::string_view v) { write_string(key(k), v); }

void ObjectWriter::field_opt_string(std::string_view k, const std::optional<std::string>& v) {
  v ? write_string(key(k), *v) : write_null(key(k));
}

void ObjectWriter::field_string_list(std::string_view k, std::span<const std::string> v) {
  write_string_array(key(k), v);
}

void ObjectWriter::field_i64_list(std::string_view k, std::span<const std::int64_t> v) {
  std::string& out = key(k);
  out += '[';
  for (std::size_t i = 0; i < v.size(); ++i) {
    if (i > 0) out += ',';
    write_i64(out, v[i]);
  }
  out += ']';
}

void ObjectWriter::field_text_map(std::string_view k, const std::map<std::string, std::string>& v) {
  // The inner writer appends to the same string, so it must be closed before the outer object
  // takes another key. Members follow the map's ascending key order.
  ObjectWriter inner(key(k));
  for (const auto& [entry_key, entry_value] : v) inner.field_str(entry_key, entry_value);
  inner.close();
}

void ObjectWriter::field_opt_date(std::string_view k, const std::optional<time::Date>& v) {
  v ? write_date(key(k), *v) : write_null(key(k));
}

void ObjectWriter::field_opt_time(std::string_view k, const std::optional<time::TimeOfDay>& v) {
  v ? write_time(key(k), *v) : write_null(key(k));
}

void ObjectWriter::field_datetime(std::string_view k, const time::Timestamp& v) { write_timestamp(key(k), v); }

void ObjectWriter::field_opt_datetime(std::string_view k, const std::optional<time::Timestamp>& v) {
  v ? write_timestamp(key(k), *v) : write_null(key(k));
}

void ObjectWriter::field_opt_value(std::string_view k, const std::optional<Value>& v) {
  // An empty optional and a held JSON null look the same in the output.
  v ? json_value_write_compact(key(k), *v) : write_null(key(k));
}

std::string json_value_to_string(const Value& v) {
  std::string out;
  out.reserve(kStandaloneCapacity);
  json_value_write_compact(out, v);
  return out;
}

std::optional<std::string> value_to_json_text_opt(const std::optional<Value>& v) {
  // Here the two cases stay apart: no value gives nullopt, a held JSON null gives the text "null".
  if (!v) return std::nullopt;
  return json_value_to_string(*v);
}

// An empty list gives "[]".
std::string string_list_to_json(std::span<const std::string> items) {
  std::string out;
  out.reserve(kStandaloneCapacity);
  write_string_array(out, items);
  return out;
}

Value json_string_array_value(const std::optional<std::vector<std::string>>& items) {
  if (!items) return Value(nullptr);
  // Starting from an explicit array keeps an empty list as []; a default Value would stay null,
  // which is reserved for a missing list.
  Value array = Value::array();
  for (const std::string& item : *items) array.push_back(item);
  return array;
}

std::string live_type_message_to_json(std::string_view type) {
  std::string out;
  out.reserve(kStandaloneCapacity);
  ObjectWriter message(out);
  message.field_str("type", type);
  message.close();
  return out;
}

std::string live_audio_chunk_message_to_json(std::string_view type, std::span<const std::uint8_t> audio) {
  std::string out;
  // Adds the exact Base64 length to the base capacity, so a large chunk does not force repeated
  // growth: 3200 bytes need 4268 characters.
  out.reserve(kStandaloneCapacity + (audio.size() + 2) / 3 * 4);
  ObjectWriter message(out);
  message.field_str("type", type);
  // Opens a nested object as the value of "data". The result has the form
  // {"type":"...","data":{"chunk":"..."}}, so data must be closed before message.
  ObjectWriter data(message.key("data"));
  data.field_str("chunk", base64::encode(audio));
  data.close();
  message.close();
  return out;
}

}  // namespace orlix::json
