/*
 * Changes one property of a note and answers with the note read back from the database. Both
 * public functions only supply the repository call as a lambda; the shared helper provides the
 * connection, the lock, the mapping of errors and the final read.
 */
#include "notes/note_edits.h"

#include <mutex>

#include "notes/note_commands.h"
#include "orlix/db/repository/notes.h"

namespace orlix::notes {
namespace {

// Runs `edit` of the repository on a connection under the note-content lock, then reads the note back.
template <class Edit>
NoteResult<std::optional<types::NoteResponse>> edit_note(const app::AppState& state, const std::string& owner_key,
                                                         std::int64_t id, Edit edit) {
  {
    // The braces end the lock and the connection before the note is read back. Waiting for a
    // connection happens before the lock is taken, so a busy pool does not make other edits wait
    // on this one.
    auto conn = state.db()->acquire();
    if (!conn) return store_failure(conn.error());
    std::lock_guard content(db::notes::NOTE_CONTENT_MUTATION_LOCK);
    if (auto edited = edit(db::NoteRepository(), **conn); !edited) {
      return failure_of(edited.error(), NoteFailureKind::NotFound, NoteFailureKind::Store);
    }
  }
  // Runs outside the lock, so a change that lands in between shows in the answer. An empty
  // optional here is a success: the edit was made, but no readable note was found.
  return find_note_response(state, owner_key, id);
}

}  // namespace

NoteResult<std::optional<types::NoteResponse>> update_note_metadata(const app::AppState& state,
                                                                    const std::string& owner_key, std::int64_t id,
                                                                    std::optional<std::string_view> metadata) {
  // Capturing by reference is sound because the helper calls the lambda before it returns and does
  // not keep it.
  return edit_note(state, owner_key, id, [&](const db::NoteRepository& notes, db::Connection& conn) {
    return notes.update_metadata(conn, owner_key, id, metadata);
  });
}

NoteResult<std::optional<types::NoteResponse>> update_note_type(const app::AppState& state,
                                                                const std::string& owner_key, std::int64_t id,
                                                                db::NoteType type) {
  return edit_note(state, owner_key, id, [&](const db::NoteRepository& notes, db::Connection& conn) {
    return notes.set_note_type(conn, owner_key, id, type);
  });
}

}  // namespace orlix::notes
