// The quick search of the note screen: the owner's best full-text hits, each with the note it hit, and their
// JSON form.
//   auto hits = search_notes(state, owner_key, "budget");  if (!hits) return hits.error();
//   std::string body = search_hit_list_json(*hits);
// Blocks on the database: call it from the blocking pool.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "app/app_state.h"
#include "notes/note_failure.h"
#include "orlix/db/repository/notes.h"

namespace orlix::notes {

struct SearchHit {
  db::NoteWithData note;
  double score = 0;  // the full-text index's score
};

// At most 50 hits of `query` (as given, untrimmed) among the owner's notes, best first; a hit whose note has no
// data is left out, with a warning in the log. Every failure is Store, with the database error's display text.
NoteResult<std::vector<SearchHit>> search_notes(const app::AppState& state, const std::string& owner_key,
                                                std::string_view query);

// The JSON array of `hits`: {id, title, snippet, similarity, createdAt} each, in order.
std::string search_hit_list_json(const std::vector<SearchHit>& hits);

// What a search hit shows: the summary as stored when it is not blank, otherwise the trimmed transcript, cut
// after 220 characters (code points) with "\u2026" added.
std::string search_snippet(const db::NoteWithData& note);
// 1 / (|score| + 1) of a full-text score taken as a 32-bit float, at most 1; 0 when |score| is not finite.
float search_similarity(double score);

}  // namespace orlix::notes
