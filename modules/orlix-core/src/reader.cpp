#include "orlix/json/reader.h"

namespace orlix::json {

bool Reader::fail_value(std::string message) {
  if (failed_) return false;
  set_error({std::move(message), 0, 0});
  place_pending_error();
  return false;
}

bool Reader::fail_record(std::string message) { return set_error({std::move(message), 0, 0}); }

bool Reader::set_error(JsonError e) {
  if (failed_) return false;
  failed_ = true;
  error_ = std::move(e);
  return false;
}

void Reader::place_pending_error() {
  if (!failed_ || error_.line != 0) return;
  auto [line, column] = last_byte_position();
  error_.line = line;
  error_.column = column;
}

}  // namespace orlix::json
