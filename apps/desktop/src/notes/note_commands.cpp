/*
 * Builds the note responses that callers return, singly or as a list, and claims the local owner's
 * scope in the database. Notes read from the repository are joined with their tags, action item
 * counts and recording counts, then converted one by one. A single lookup takes the same path as a
 * list of one, so both give the same fields. Database errors leave through store_failure.
 */
#include "notes/note_commands.h"

#include <cstdint>
#include <utility>

#include "auth_store/auth_store.h"
#include "notes/note_lookups.h"
#include "notes/owner_scope.h"

namespace orlix::notes {

// The key is returned only once the scope has been ensured for it and its aliases.
NoteResult<std::string> claim_owner_scope(const app::AppState& state) {
  const auto& store = *state.auth_store();
  std::string owner_key = store.local_owner_key();
  const std::vector<std::string> aliases = store.local_owner_aliases();
  if (auto claimed = ensure_local_owner_scope(*state.db(), owner_key, aliases); !claimed) {
    return store_failure(claimed.error());
  }
  return owner_key;
}

// Each lookup covers all the ids at once instead of one query per note. The responses keep the
// order of the notes, and one failed lookup fails the whole list.
NoteResult<std::vector<types::NoteResponse>> note_responses(const app::AppState& state,
                                                            std::vector<db::NoteWithData> notes) {
  std::vector<std::int64_t> ids;
  ids.reserve(notes.size());
  for (const auto& note : notes) ids.push_back(note.id);
  auto tags = types::fetch_note_tags(*state.db(), ids);
  if (!tags) return store_failure(tags.error());
  auto action_items = types::fetch_action_item_counts(*state.db(), ids, state.user().id);
  if (!action_items) return store_failure(action_items.error());
  auto recordings = types::fetch_note_recording_counts(*state.db(), ids);
  if (!recordings) return store_failure(recordings.error());

  const files::ResolvedFolder recordings_dir(state.recordings_dir());
  std::vector<types::NoteResponse> responses;
  responses.reserve(notes.size());
  for (auto& note : notes) {
    const std::int64_t id = note.id;
    auto note_tags = tags->find(id);
    const auto items = action_items->find(id);
    const auto links = recordings->find(id);
    // A note absent from all three maps gets no tags, 0 action items and 1 recording. Tags are
    // moved out of their map, so an id should occur only once in the input.
    responses.push_back(types::note_with_data_to_response(
        std::move(note), note_tags == tags->end() ? std::vector<std::string>() : std::move(note_tags->second),
        items == action_items->end() ? 0 : items->second, links == recordings->end() ? 1 : links->second,
        recordings_dir));
  }
  return responses;
}

// No notes give "[]"; two give "[a,b]", the comma going before each element but the first.
std::string note_response_list_json(const std::vector<types::NoteResponse>& notes) {
  std::string out = "[";
  for (std::size_t i = 0; i < notes.size(); ++i) {
    if (i != 0) out += ',';
    types::json_write_note_response(out, notes[i]);
  }
  out += ']';
  return out;
}

NoteResult<std::optional<types::NoteResponse>> find_note_response(const app::AppState& state,
                                                                  const std::string& owner_key, std::int64_t id) {
  std::optional<db::NoteWithData> data;
  {
    // The connection is confined to this block, so it is released before note_responses queries
    // the database itself.
    auto conn = state.db()->acquire();
    if (!conn) return store_failure(conn.error());
    auto read = db::NoteRepository().get_with_data(**conn, owner_key, id);
    if (!read) return store_failure(read.error());
    data = std::move(*read);
  }
  // An unknown id is a success holding no value, which callers can tell from a failed read.
  if (!data) return std::optional<types::NoteResponse>();
  std::vector<db::NoteWithData> one;
  one.push_back(std::move(*data));
  auto responses = note_responses(state, std::move(one));
  if (!responses) return responses.error();
  return std::optional<types::NoteResponse>(std::move(responses->front()));
}

}  // namespace orlix::notes
