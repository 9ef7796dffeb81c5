#include "notes/note_commands.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>

#include "auth_store/auth_store.h"
#include "notes/note_lookups.h"
#include "notes/owner_scope.h"
#include "orlix/core/utf8.h"
#include "orlix/core/white_space.h"

namespace orlix::notes {

constexpr std::size_t kSearchSnippetChars = 220;

NoteResult<std::string> claim_owner_scope(const app::AppState& state) {
  const auto& store = *state.auth_store();
  std::string owner_key = store.local_owner_key();
  const std::vector<std::string> aliases = store.local_owner_aliases();
  if (auto claimed = ensure_local_owner_scope(*state.db(), owner_key, aliases); !claimed) {
    return store_failure(claimed.error());
  }
  return owner_key;
}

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
    responses.push_back(types::note_with_data_to_response(
        std::move(note), note_tags == tags->end() ? std::vector<std::string>() : std::move(note_tags->second),
        items == action_items->end() ? 0 : items->second, links == recordings->end() ? 1 : links->second,
        recordings_dir));
  }
  return responses;
}

std::string note_response_list_json(const std::vector<types::NoteResponse>& notes) {
  std::string out = "[";
  for (std::size_t i = 0; i < notes.size(); ++i) {
    if (i != 0) out += ',';
    types::json_write_note_response(out, notes[i]);
  }
  out += ']';
  return out;
}

std::string search_snippet(const db::NoteWithData& note) {
  if (note.summary && !text::is_blank(*note.summary)) return *note.summary;
  const std::string_view text = text::trim_white_space(note.transcription_text);
  std::size_t pos = 0;
  for (std::size_t chars = 0; chars < kSearchSnippetChars && pos < text.size(); ++chars) {
    text::utf8::next(text, pos);
  }
  if (pos >= text.size()) return std::string(text);
  return std::string(text.substr(0, pos)) + "\u2026";
}

float search_similarity(double score) {
  const float s = static_cast<float>(score);
  if (!std::isfinite(std::abs(s))) return 0.0f;
  return std::min(1.0f / (std::abs(s) + 1.0f), 1.0f);
}

}  // namespace orlix::notes
