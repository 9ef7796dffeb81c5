#include "notes/note_pages.h"

#include <algorithm>
#include <limits>
#include <utility>

namespace orlix::notes {
namespace {

using Kind = NoteFailureKind;

// SQLite binds counts as signed 64-bit values; larger ones stand for "all" (a limit) or "past the end" (an
// offset), never for a wrapped negative number.
std::int64_t sql_count(std::uint64_t count) {
  constexpr auto kMax = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
  return static_cast<std::int64_t>(std::min(count, kMax));
}

// The search path: the page of full-text hits read with their data at once; a hit without data is left out.
NoteResult<std::vector<db::NoteWithData>> search_page(const app::AppState& state, const std::string& owner_key,
                                                      const NotePageRequest& request) {
  auto conn = state.db()->acquire();
  if (!conn) return store_failure(conn.error());
  const db::NoteRepository notes;
  auto hits = notes.search(**conn, owner_key, request.query, request.type, sql_count(request.limit),
                           sql_count(request.offset));
  if (!hits) return store_failure(hits.error());
  return notes_of_hits(**conn, owner_key, *hits);
}

// The list path: one query of the owner's notes that have a transcription and a recording.
NoteResult<std::vector<db::NoteWithData>> list_page(const app::AppState& state, const std::string& owner_key,
                                                    const NotePageRequest& request) {
  auto conn = state.db()->acquire();
  if (!conn) return store_failure(conn.error());
  auto notes = db::NoteRepository().list_recent_with_data(**conn, owner_key, request.limit, request.offset,
                                                          request.type);
  if (!notes) return NoteFailure(Kind::Store, "Database error: " + database_text(notes.error()));
  return std::move(*notes);
}

}  // namespace

NoteResult<std::vector<db::NoteWithData>> notes_of_hits(db::Connection& conn, const std::string& owner_key,
                                                        const std::vector<std::pair<db::note::Model, double>>& hits) {
  std::vector<std::int64_t> ids;
  ids.reserve(hits.size());
  for (const auto& [hit, score] : hits) ids.push_back(hit.id);
  auto found = db::NoteRepository().list_with_data_by_ids(conn, owner_key, ids);
  if (!found) return store_failure(found.error());
  return std::move(*found);
}

std::string database_text(const error::Error& e) {
  if (const auto* db = e.database_error()) return db->to_string();
  return e.message().empty() ? e.to_string() : e.message();
}

NoteResult<std::vector<db::NoteWithData>> note_page(const app::AppState& state, const std::string& owner_key,
                                                    const NotePageRequest& request) {
  return request.query.empty() ? list_page(state, owner_key, request) : search_page(state, owner_key, request);
}

}  // namespace orlix::notes
