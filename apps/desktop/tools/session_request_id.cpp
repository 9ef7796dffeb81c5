#include "session_request_id.h"

#include <cmath>
#include <cstddef>

#include "orlix/json/value.h"
#include "orlix/json/writer.h"

namespace orlix::cli {
namespace {

// Follows the line's events without keeping anything but the top-level "id"; the reader behind it keeps no
// call stack per level, so nesting of any depth costs no more than its length.
class IdFinder {
 public:
  using Json = json::Value;

  bool null() { return scalar(Json()); }
  bool boolean(bool v) { return scalar(Json(v)); }
  bool number_integer(Json::number_integer_t v) { return scalar(Json(v)); }
  bool number_unsigned(Json::number_unsigned_t v) { return scalar(Json(v)); }
  bool number_float(Json::number_float_t v, const Json::string_t&) { return scalar(Json(v)); }
  bool string(Json::string_t& v) { return scalar(Json(v)); }
  bool binary(Json::binary_t&) { return scalar(Json()); }
  bool start_object(std::size_t) { return open(); }
  bool end_object() { return close(); }
  bool start_array(std::size_t) {
    if (depth_ == 0) return false;  // not an object: no id to find
    return open();
  }
  bool end_array() { return close(); }
  bool key(Json::string_t& k) {
    awaiting_id_ = depth_ == 1 && k == "id";
    if (awaiting_id_ && ++id_keys_ > 1) id_.reset();
    return true;
  }
  bool parse_error(std::size_t, const std::string&, const std::exception&) { return false; }

  std::optional<std::string> id() const { return id_keys_ == 1 ? id_ : std::nullopt; }

 private:
  bool scalar(const Json& value) {
    if (depth_ == 0) return false;
    if (awaiting_id_) {
      awaiting_id_ = false;
      const bool finite = !value.is_number_float() || std::isfinite(value.get<double>());
      if (id_keys_ == 1 && (value.is_string() || value.is_number()) && finite) {
        std::string text;
        json::json_value_write_compact(text, value);
        id_ = std::move(text);
      }
    }
    return true;
  }
  bool open() {
    if (depth_ == 1) awaiting_id_ = false;  // an id that is an object or an array is no id
    ++depth_;
    return true;
  }
  bool close() {
    --depth_;
    return true;
  }

  std::size_t depth_ = 0;
  bool awaiting_id_ = false;
  int id_keys_ = 0;
  std::optional<std::string> id_;
};

}  // namespace

std::optional<std::string> salvaged_request_id(std::string_view line) {
  IdFinder finder;
  (void)json::Value::sax_parse(line, &finder);
  return finder.id();
}

}  // namespace orlix::cli
