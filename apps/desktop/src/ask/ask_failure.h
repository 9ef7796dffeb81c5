// How an Ask question or a dashboard read fails; the text shown for each travels beside its kind.
//   InvalidInput: "Ask questions must be 2000 characters or fewer.", a task read's own validation text
//     ("Deadline window is too large.").
//   SignedOut: "Sign in to use Ask.", "Sign in to generate a sourced AI briefing. The local preview stays available."
//   AccountChanged: the ASK_ACCOUNT_CHANGED text, "Account changed while the briefing was generated. Nothing was
//     displayed.", or the backend's account check behind "Recent briefing unavailable: ".
//   CapturesChanged: "Recent captures changed while the briefing was generated. Refresh and try again."
//   ContextTooLarge: "Ask memory context is too large after safe compaction."
//   Service: the backend failed ("Cloud memory agent failed: …", "Recent briefing unavailable: …").
//   Store: any other lower layer failed: "database not initialized", a database, task or fitness error's text, or
//     "Ask retrieval failed: …" and the other "Ask … retrieval failed: …" texts.
#pragma once

#include <utility>

#include "orlix/core/error.h"
#include "orlix/core/expected.h"
#include "orlix/core/room_failure.h"

namespace orlix::ask {

enum class AskFailureKind { InvalidInput, SignedOut, AccountChanged, CapturesChanged, ContextTooLarge, Service, Store };
using AskFailure = RoomFailure<AskFailureKind>;
template <class T>
using AskResult = Expected<T, AskFailure>;

// A failed read of a lower layer (the database, the task or fitness module), shown as the error's own text.
template <DescribedError E>
AskFailure store_failure(E cause) {
  return AskFailure(AskFailureKind::Store, std::move(cause));
}

}  // namespace orlix::ask
