// The JSON text of a command's reply body: the result value written compactly. A record is an object with its
// members in declared order, an absent optional result (no note, no active session) the body null, a list an
// array of its elements in order ([] when empty), a text one string literal, a json::Value in compact form.
//   return JsonText{commands::reply_body(sets)};
#pragma once

#include <string>

#include "orlix/json/convert.h"

namespace orlix::commands {

template <class T>
std::string reply_body(const T& result) {
  return json::to_text(result);
}

}  // namespace orlix::commands
