// How a note operation fails. NotFound: the owner has no live note with the id (the repository's "Not found:
// Note not found"). Store: the database failed, in the owner-scope claim, a page or its look-ups (the error's
// display text, "Database error: …"), or in a step of a deletion ("Failed to delete note tasks: …", "Failed to
// delete note workout: …", "Failed to rebuild personal records: …", "Failed to commit note deletion: …"). The
// text shown travels beside the kind.
#pragma once

#include <utility>

#include "orlix/core/expected.h"
#include "orlix/core/room_failure.h"

namespace orlix::notes {

enum class NoteFailureKind { NotFound, Store };
using NoteFailure = RoomFailure<NoteFailureKind>;
template <class T>
using NoteResult = Expected<T, NoteFailure>;

// A failure of the database beneath the room: Store, shown as the error's display text.
inline NoteFailure store_failure(error::Error e) { return NoteFailure(NoteFailureKind::Store, std::move(e)); }

}  // namespace orlix::notes
