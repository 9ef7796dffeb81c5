// The deletion of a note with what was derived from it: the note (soft-deleted), its tasks and its workouts go
// in one transaction with the rebuild of the owner's personal records, so that a failure at any step leaves
// all of them as they were. Announcing the change is the caller's.
#pragma once

#include <cstdint>
#include <string>
#include <variant>

#include "app/app_state.h"
#include "records/outcome.h"

namespace orlix::notes {

// Deletes note `id` of `owner_key` for the session user. Each failing step has its own text ("Failed to delete
// note tasks: …", "Failed to delete note workout: …", "Failed to rebuild personal records: …", "Failed to
// commit note deletion: …"); the note's own deletion fails with the repository's error.
records::Outcome<std::monostate> delete_note_with_derived(const app::AppState& state, const std::string& owner_key,
                                                 std::int64_t id);

}  // namespace orlix::notes
