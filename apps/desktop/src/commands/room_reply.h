// How a room's failure reaches the front end: as the text the room carries beside the failure's kind, unchanged.
// The rooms decide by kind; only here does a failure become a reply.
//   return commands::reply_of(templates::find(state, id));        // the template's JSON, or "Template not found"
//   if (!edits) return commands::room_error(edits.error());
#pragma once

#include <utility>
#include <variant>

#include "commands/reply.h"
#include "orlix/core/expected.h"
#include "orlix/core/room_failure.h"
#include "records/json_text.h"

namespace orlix::commands {

template <class Kind>
CommandError room_error(const RoomFailure<Kind>& failure) {
  return CommandError(failure.text());
}

// The reply of a room operation: its failure's text, or its value written as the body.
template <class T, class Kind>
Reply reply_of(const Expected<T, RoomFailure<Kind>>& done) {
  if (!done) return room_error(done.error());
  return records::JsonText{records::reply_body(*done)};
}

// The reply of a room operation that answers nothing on success: null, or its failure's text.
template <class Kind>
Reply null_reply_of(const Expected<std::monostate, RoomFailure<Kind>>& done) {
  if (!done) return room_error(done.error());
  return records::JsonText::null();
}

}  // namespace orlix::commands
