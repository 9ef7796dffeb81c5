// Full-text search over notes and the rows of the search, retrieval-document and embedding-backfill reads of
// NoteRepository (notes.h declares the reads themselves).
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace orlix::db::notes {

// The FTS5 MATCH expression for a free-text query, or nullopt when the query holds no searchable term (the
// search then returns an empty list without querying). Terms are the query's words (orlix/core/words.h) of
// at least 3 characters that are not stop words, the first 8 in input order, each in double quotes, words of
// 5 or more characters as prefix terms ("budget"*), joined by " OR ". User text can never add FTS5 syntax.
std::optional<std::string> build_fts5_query(std::string_view text);

}  // namespace orlix::db::notes
