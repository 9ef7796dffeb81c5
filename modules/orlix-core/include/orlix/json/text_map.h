// json::TextMap: a map from text to text (speaker names, request headers), kept and written in ascending byte
// order of its keys. Read from an object whose values are all strings; anything but an object is an invalid
// type, wanted "a map", and a value that is not a string an invalid type, wanted "a string". A key met twice
// keeps its last value, as a map has room for one.
//   struct Speakers { json::TextMap names; };   // {"names":{"A":"Ada","B":"Bo"}}
#pragma once

#include <map>
#include <string>
#include <utility>

#include "orlix/json/codec.h"

namespace orlix::json {

using TextMap = std::map<std::string, std::string>;

template <>
struct Codec<TextMap> {
  static bool read(Reader& r, TextMap& out) {
    out.clear();
    if (!r.begin_object("a map")) return false;
    std::string key;
    for (;;) {
      bool present = false;
      if (!r.next_key(key, present) || !present) break;
      std::string value;
      if (!r.begin_member_value() || !r.read_string(value, "a string")) break;
      out.insert_or_assign(std::move(key), std::move(value));
    }
    return r.end_object();
  }
  static void write(std::string& out, const TextMap& v) {
    ObjectWriter object(out);
    for (const auto& [key, value] : v) object.field_str(key, value);
    object.close();
  }
};

}  // namespace orlix::json
