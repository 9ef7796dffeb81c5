// The deletion of a note with what was derived from it: the note (soft-deleted), its tasks and its workouts go
// in one transaction with the rebuild of the owner's personal records, so that a failure at any step leaves
// all of them as they were. Announcing the change is the caller's.
#pragma once

#include <cstdint>
#include <string>
#include <variant>

#include "app/app_state.h"
#include "notes/note_failure.h"

namespace orlix::notes {

// Deletes note `id` of `owner_key` for the session user. Fails as NotFound when the owner has no live note
// `id`; as Store otherwise, each failing step with its own text ("Failed to delete note tasks: …", "Failed to
// delete note workout: …", "Failed to rebuild personal records: …", "Failed to commit note deletion: …").
NoteResult<std::monostate> delete_note_with_derived(const app::AppState& state, const std::string& owner_key,
                                                    std::int64_t id);

}  // namespace orlix::notes
