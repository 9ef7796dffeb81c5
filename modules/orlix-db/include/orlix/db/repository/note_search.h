// Full-text search over notes and the rows of the search, retrieval-document and embedding-backfill reads of
// NoteRepository (notes.h declares the reads themselves). Rows are read by column name; a NULL in a required
// field is reported after the whole row was read, a missing column or a refused stored class at once.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "orlix/core/result.h"
#include "orlix/core/timestamp.h"
#include "orlix/db/connection.h"
#include "orlix/db/entities/note.h"
#include "orlix/db/sql_value.h"

namespace orlix::db {

namespace notes {

// The FTS5 MATCH expression for a free-text query, or nullopt when the query holds no searchable term (the
// search then returns an empty list without querying). Terms are the query's words (orlix/core/words.h) of
// at least 3 characters that are not stop words, the first 8 in input order, each in double quotes, words of
// 5 or more characters as prefix terms ("budget"*), joined by " OR ". User text can never add FTS5 syntax.
std::optional<std::string> build_fts5_query(std::string_view text);

}  // namespace notes

// One full-text hit: the note's columns (without `meeting_template`) and its bm25 score, more negative for
// a better match. Enumerations stay text.
struct NoteSearchRow {
  std::int64_t id = 0;
  std::int64_t transcription_id = 0;
  std::string title;
  std::optional<std::string> summary;
  std::optional<Blob> embedding;
  std::string processing_status;
  std::optional<std::string> processing_error;
  std::string note_type;
  std::optional<std::string> metadata;
  std::optional<std::int64_t> project_id;
  std::optional<std::string> owner_key;
  std::int64_t content_revision = 0;
  time::Timestamp created_at;
  time::Timestamp updated_at;
  std::optional<time::Timestamp> deleted_at;
  double score = 0.0;

  static Result<NoteSearchRow> read(const Row& row);
};

// One note as a retrieval document for Ask, full or cut to excerpts.
struct SearchDocumentRow {
  std::int64_t id = 0;
  std::string title;
  std::optional<std::string> summary;
  std::string transcription_text;
  std::optional<Blob> embedding;
  std::string note_type;
  std::optional<std::string> metadata;
  time::Timestamp created_at;

  static Result<SearchDocumentRow> read(const Row& row);
};

// One note whose text still has to be embedded. Whoever stores the computed embedding compares
// `content_revision` with the note's current one, so that an embedding of stale text is not stored.
struct EmbeddingBackfillRow {
  std::int64_t id = 0;
  // The first 8000 characters of the transcript, or when that is empty the first 4000 of the summary, or "".
  std::string text;
  std::int64_t content_revision = 0;

  static Result<EmbeddingBackfillRow> read(const Row& row);
  friend bool operator==(const EmbeddingBackfillRow&, const EmbeddingBackfillRow&) = default;
};

// Options of NoteRepository::list_search_documents_filtered.
struct SearchDocumentFilter {
  std::optional<std::uint64_t> limit;
  std::optional<std::vector<std::int64_t>> note_ids;  // only these notes; an empty list gives no documents
  std::optional<time::Timestamp> created_since;       // `created_at` at or after
  std::optional<time::Timestamp> created_until;       // `created_at` at or before
  bool excerpts_only = false;  // summary and transcript cut to their first 2000 characters
  bool read_embedding = true;  // false leaves `embedding` empty without reading it
};

// A retrieval document: SearchDocumentRow with its note type parsed leniently.
struct NoteSearchDocument {
  std::int64_t id = 0;
  std::string title;
  std::optional<std::string> summary;
  std::string transcription_text;
  std::optional<Blob> embedding;
  NoteType note_type = NoteType::Voice;
  std::optional<std::string> metadata;
  time::Timestamp created_at;
};

}  // namespace orlix::db
