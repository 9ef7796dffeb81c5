// One page of the owner's notes for the note list: either the recent notes that have a transcription and a
// recording, or the full-text hits of a query, each read with its data.
//   auto page = note_page(state, owner, {.query = "budget", .limit = 50, .offset = 0});
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/app_state.h"
#include "notes/note_failure.h"
#include "orlix/db/repository/notes.h"

namespace orlix::notes {

struct NotePageRequest {
  std::string_view query;  // trimmed; empty lists the recent notes
  std::uint64_t limit = 0;
  std::uint64_t offset = 0;
  std::optional<db::NoteType> type;
};

// The page, newest first without a query, best match first with one; a hit without data is left out. A failed
// list read is "Database error: " and the database layer's own text. Every failure is Store.
NoteResult<std::vector<db::NoteWithData>> note_page(const app::AppState& state, const std::string& owner_key,
                                                    const NotePageRequest& request);

// The notes of full-text `hits` read with their data at once, in the hits' order; a hit without data is left
// out. Fails as Store with the database error's display text.
NoteResult<std::vector<db::NoteWithData>> notes_of_hits(db::Connection& conn, const std::string& owner_key,
                                                        const std::vector<std::pair<db::note::Model, double>>& hits);

// The database layer's own text of a failure (without the shared error's "Database error: " prefix).
std::string database_text(const error::Error& e);

}  // namespace orlix::notes
