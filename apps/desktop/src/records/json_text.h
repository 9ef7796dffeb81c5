// One JSON value already encoded, and the encoding of a result as such a value: what a command writes as its
// reply body, and what a room answers with when its result is a document of its own. A record is an object
// with its members in declared order, an absent optional result (no note, no active session) the body null, a
// list an array of its elements in order ([] when empty), a text one string literal, a json::Value in compact
// form with its keys in ascending order.
//   return records::JsonText{records::reply_body(sets)};
//   return records::JsonText{R"({"action":"started"})"};
#pragma once

#include <string>

#include "orlix/json/codec.h"
#include "orlix/json/convert.h"
#include "orlix/json/value.h"
#include "orlix/json/writer.h"

namespace orlix::records {

struct JsonText {
  std::string text;
  static JsonText null() { return {"null"}; }
  static JsonText of(bool v) { return {v ? "true" : "false"}; }
  static JsonText of(const json::Value& v) { return {json::json_value_to_string(v)}; }
  friend bool operator==(const JsonText&, const JsonText&) = default;
};

// The result value written compactly as JSON text.
template <class T>
std::string reply_body(const T& result) {
  return json::to_text(result);
}

}  // namespace orlix::records
