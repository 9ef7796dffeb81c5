// The two edits of a note made for the user from the note screen: its metadata and its type. Each is one
// content change, made under the note-content lock so that it never interleaves with another read-modify-write
// of the note, and answers the note as it is afterwards.
//   auto note = update_note_type(state, owner_key, id, db::NoteType::Meeting);
// Blocks on the database: call them from the blocking pool.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "app/app_state.h"
#include "notes/note_failure.h"
#include "notes/note_response.h"
#include "orlix/db/entities/note.h"

namespace orlix::notes {

// Replaces the metadata of the owner's note `id` with `metadata` exactly as given (none clears it), even when it
// is not JSON: readers take unparsable metadata as empty. Answers as find_note_response. Fails as NotFound when
// the owner has no live note `id`, as Store when the database fails; the text is the database error's.
NoteResult<std::optional<types::NoteResponse>> update_note_metadata(const app::AppState& state,
                                                                    const std::string& owner_key, std::int64_t id,
                                                                    std::optional<std::string_view> metadata);

// Sets the type of the owner's note `id`, also when it does not change. Answers and fails as
// update_note_metadata.
NoteResult<std::optional<types::NoteResponse>> update_note_type(const app::AppState& state,
                                                                const std::string& owner_key, std::int64_t id,
                                                                db::NoteType type);

}  // namespace orlix::notes
