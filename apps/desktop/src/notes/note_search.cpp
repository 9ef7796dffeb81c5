/*
 * Runs a full-text search, pairs each hit with its full note, and renders the pairs as a JSON list
 * with a short excerpt and a similarity between 0 and 1. The search gives ids and scores, a second
 * read gives the notes, and a single pass over both joins them.
 */
#include "notes/note_search.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>

#include "notes/note_pages.h"
#include "orlix/core/log.h"
#include "orlix/core/timestamp.h"
#include "orlix/core/utf8.h"
#include "orlix/core/white_space.h"
#include "orlix/json/writer.h"

namespace orlix::notes {
namespace {

constexpr std::string_view kSearchTarget = "orlix_desktop_lib::commands";
constexpr std::int64_t kSearchLimit = 50;
constexpr std::size_t kSearchSnippetChars = 220;

}  // namespace

NoteResult<std::vector<SearchHit>> search_notes(const app::AppState& state, const std::string& owner_key,
                                                std::string_view query) {
  auto conn = state.db()->acquire();
  if (!conn) return store_failure(conn.error());
  auto hits = db::NoteRepository().search(**conn, owner_key, query, std::nullopt, kSearchLimit, 0);
  if (!hits) return store_failure(hits.error());
  auto found = notes_of_hits(**conn, owner_key, *hits);
  if (!found) return found.error();
  // The notes come in the hits' order, those without data left out.
  std::vector<SearchHit> kept;
  // Joins the two lists with one cursor, relying on their shared order. For hits 5, 8, 3 and notes
  // 5, 3, hit 5 matches, hit 8 is logged while the cursor stays on note 3, and hit 3 then matches.
  // Notes in another order would make good hits drop out.
  kept.reserve(found->size());
  auto data = found->begin();
  for (const auto& [hit, score] : *hits) {
    if (data == found->end() || data->id != hit.id) {
      log::warn(kSearchTarget, "Discarded search hit that failed exact-owner hydration note_id={}", hit.id);
      continue;
    }
    kept.push_back({.note = std::move(*data), .score = score});
    ++data;
  }
  return kept;
}

std::string search_hit_list_json(const std::vector<SearchHit>& hits) {
  std::string out = "[";
  for (std::size_t i = 0; i < hits.size(); ++i) {
    if (i != 0) out += ',';
    const db::NoteWithData& note = hits[i].note;
    json::ObjectWriter result(out);
    result.field_i64("id", note.id);
    result.field_str("title", note.title);
    result.field_str("snippet", search_snippet(note));
    result.field_f32("similarity", search_similarity(hits[i].score));
    result.field_str("createdAt", time::format_timestamp(note.created_at, time::UtcDesignator::PlusZero));
    result.close();
  }
  out += ']';
  return out;
}

std::string search_snippet(const db::NoteWithData& note) {
  // A summary is returned whole, however long; the length limit applies to the transcript only.
  if (note.summary && !text::is_blank(*note.summary)) return *note.summary;
  const std::string_view text = text::trim_white_space(note.transcription_text);
  std::size_t pos = 0;
  // Advances by whole code points, so the cut cannot split a multi-byte character: 220 two-byte
  // letters end at byte 440.
  for (std::size_t chars = 0; chars < kSearchSnippetChars && pos < text.size(); ++chars) {
    text::utf8::next(text, pos);
  }
  // Reaching the end means nothing was cut, so a text of exactly 220 characters gets no ellipsis
  // and one of 221 does.
  if (pos >= text.size()) return std::string(text);
  return std::string(text.substr(0, pos)) + "\u2026";
}

float search_similarity(double score) {
  const float s = static_cast<float>(score);
  // Keeps NaN and infinity out of the result. Finite scores use their size without the sign: 0
  // gives 1, -1 gives 0.5 and -3 gives 0.25.
  if (!std::isfinite(std::abs(s))) return 0.0f;
  return std::min(1.0f / (std::abs(s) + 1.0f), 1.0f);
}

}  // namespace orlix::notes
