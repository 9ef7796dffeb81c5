// What the note and recording commands share: the owner-scope claim that precedes every owner-scoped read or
// change, the NoteResponses of a page of notes, and one note's.
//   auto owner = claim_owner_scope(state);  if (!owner) return owner.error();
//   auto page = note_responses(state, std::move(notes));  if (!page) return page.error();
// All fail as Store, with the database error's display text.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/app_state.h"
#include "notes/note_failure.h"
#include "notes/note_response.h"
#include "orlix/db/repository/notes.h"

namespace orlix::notes {

// The current owner key, after ensure_local_owner_scope adopted the owner's legacy and alias rows.
NoteResult<std::string> claim_owner_scope(const app::AppState& state);

// One NoteResponse per note, in order, with the page's tags, action-item counts (for the session user) and
// recording counts looked up at once: no tags, 0 action items and 1 recording for a note the lookups miss.
NoteResult<std::vector<types::NoteResponse>> note_responses(const app::AppState& state,
                                                            std::vector<db::NoteWithData> notes);

// The JSON array of `notes`.
std::string note_response_list_json(const std::vector<types::NoteResponse>& notes);

// The owner's note `id` as its NoteResponse; none when the owner has no live note `id` with transcription data.
NoteResult<std::optional<types::NoteResponse>> find_note_response(const app::AppState& state,
                                                                  const std::string& owner_key, std::int64_t id);

}  // namespace orlix::notes
