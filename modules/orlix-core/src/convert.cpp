/*
 * Runs a type-erased root reader over either JSON text or an already parsed Value and turns a
 * failure into a serialization error. The target pointer must point to the type that the root
 * reader casts it to.
 */
#include "orlix/json/convert.h"

#include "orlix/json/codec.h"
#include "text_reader.h"
#include "value_reader.h"

namespace orlix::json::detail {

Status read_text_document(std::string_view text, ReadRoot read_root, void* target) {
  TextReader reader(text);
  // Text needs the extra end_document check after the root; a Value is a single tree, so the
  // function below has none.
  if (read_root(reader, target) && reader.end_document()) return ok();
  return error::Error::serialization(reader.error());
}

Status read_value_document(const Value& value, ReadRoot read_root, void* target) {
  ValueReader reader(value);
  if (read_root(reader, target)) return ok();
  return error::Error::serialization(reader.error());
}

}  // namespace orlix::json::detail

namespace orlix::json {

Result<Value> parse_value(std::string_view text) { return from_text<Value>(text); }

Result<Value> parse_value_keeping_last(std::string_view text) {
  Value out;
  const detail::ReadRoot read_keeping_last = [](Reader& r, void* target) {
    // The cast matches the address of the local Value passed below.
    return r.read_any_keeping_last(*static_cast<Value*>(target));
  };
  if (Status s = detail::read_text_document(text, read_keeping_last, &out); !s) return std::move(s).error();
  return out;
}

}  // namespace orlix::json
