// The JSON text of a command's reply body: the result value written compactly. A record is an object with its
// members in declared order, an absent optional result (no note, no active session) the body null, a list an
// array of its elements in order ([] when empty), a text one string literal, a json::Value in compact form.
//   return JsonText{commands::reply_body(sets)};
//   return reply_of(lists::create(state, input));   // an operation's outcome: its error, or its body
#pragma once

#include <string>
#include <variant>

#include "orlix/json/convert.h"
#include "records/outcome.h"

namespace orlix::records {

template <class T>
std::string reply_body(const T& result) {
  return json::to_text(result);
}

// The reply of a room operation's outcome: its error's text, or its value written as the body.
template <class T>
Reply reply_of(const Outcome<T>& done) {
  if (!done) return done.error();
  return JsonText{reply_body(*done)};
}

// The reply of an operation that answers nothing on success: null, or its error's text.
inline Reply null_reply_of(const Outcome<std::monostate>& done) {
  if (!done) return done.error();
  return JsonText::null();
}

}  // namespace orlix::records
