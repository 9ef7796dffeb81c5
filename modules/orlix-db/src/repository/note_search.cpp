#include "orlix/db/repository/note_search.h"

#include <algorithm>
#include <iterator>

#include "orlix/db/repository/notes.h"
#include "orlix/db/repository/transcriptions.h"
#include "orlix/db/stored_date_time.h"
#include "repository/row_reader.h"
#include "repository/sql.h"

namespace orlix::db {

Result<NoteSearchRow> NoteSearchRow::read(const Row& row) {
  NoteSearchRow n;
  detail::RowReader r(row);
  r.read("id", n.id);
  r.read("transcription_id", n.transcription_id);
  r.read("title", n.title);
  r.read("summary", n.summary);
  r.read("embedding", n.embedding);
  r.read("processing_status", n.processing_status);
  r.read("processing_error", n.processing_error);
  r.read("note_type", n.note_type);
  r.read_document("metadata", n.metadata);
  r.read("project_id", n.project_id);
  r.read("owner_key", n.owner_key);
  r.read("content_revision", n.content_revision);
  r.read("created_at", n.created_at);
  r.read("updated_at", n.updated_at);
  r.read("deleted_at", n.deleted_at);
  r.read("score", n.score);
  if (auto s = r.status(); !s) return std::move(s).error();
  return n;
}

Result<SearchDocumentRow> SearchDocumentRow::read(const Row& row) {
  SearchDocumentRow d;
  detail::RowReader r(row);
  r.read("id", d.id);
  r.read("title", d.title);
  r.read("summary", d.summary);
  r.read("transcription_text", d.transcription_text);
  r.read("embedding", d.embedding);
  r.read("note_type", d.note_type);
  r.read_document("metadata", d.metadata);
  r.read("created_at", d.created_at);
  if (auto s = r.status(); !s) return std::move(s).error();
  return d;
}

Result<EmbeddingBackfillRow> EmbeddingBackfillRow::read(const Row& row) {
  EmbeddingBackfillRow b;
  detail::RowReader r(row);
  r.read("id", b.id);
  r.read("text", b.text);
  r.read("content_revision", b.content_revision);
  if (auto s = r.status(); !s) return std::move(s).error();
  return b;
}

namespace {

constexpr std::string_view kNoteColumns =
    "n.id, n.transcription_id, n.title, n.summary, n.embedding, n.processing_status, n.processing_error, "
    "n.note_type, n.metadata, n.project_id, n.owner_key, n.content_revision, n.created_at, n.updated_at, "
    "n.deleted_at";

// The best `?` matches of the whole index by bm25 alone (a bounded heap inside SQLite, no note read), then
// the notes of those few that are the owner's, live and of the type. A candidate that is not keeps its row
// with a NULL note so that the caller can tell a short list of candidates from a filtered one.
constexpr std::string_view kCandidatesHead =
    " FROM (SELECT rowid AS id, bm25(notes_fts) AS score FROM notes_fts WHERE notes_fts MATCH ? "
    "ORDER BY score LIMIT ?) AS hits LEFT JOIN notes n ON n.id = hits.id AND n.deleted_at IS NULL "
    "AND n.owner_key = ?";
constexpr std::string_view kCandidatesTail = " ORDER BY hits.score";

// Every match joined to its note and filtered before ranking: exact whatever the share of the owner's
// notes among the matches, at the price of reading the note of every match.
constexpr std::string_view kSearchHead =
    " FROM notes n JOIN notes_fts ON n.id = notes_fts.rowid "
    "WHERE notes_fts MATCH ? AND n.deleted_at IS NULL AND n.owner_key = ? ";
constexpr std::string_view kSearchTail = " ORDER BY score LIMIT ? OFFSET ?";
constexpr std::string_view kSearchTypeCondition = " AND n.note_type = ? ";

// How many of the best matches the first pass ranks for a page ending at `end`: twice the page's end plus
// a margin, so that other owners' notes among the best matches rarely push the owner's out of reach.
// Pages beyond kMaxCandidates go straight to the exact pass.
constexpr std::int64_t kMaxCandidates = 10'000;
std::int64_t candidate_count(std::int64_t end) { return 2 * end + 10; }

constexpr std::string_view kDocumentsHead = "SELECT notes.id AS id, notes.title AS title, "
                                            "notes.note_type AS note_type, notes.metadata AS metadata, "
                                            "notes.created_at AS created_at, ";
constexpr std::string_view kDocumentsExcerpts =
    "substr(notes.summary, 1, 2000) AS summary, substr(transcriptions.text, 1, 2000) AS transcription_text, ";
constexpr std::string_view kDocumentsWhole =
    "notes.summary AS summary, transcriptions.text AS transcription_text, ";
constexpr std::string_view kDocumentsEmbedding = "notes.embedding AS embedding ";
constexpr std::string_view kDocumentsNoEmbedding = "NULL AS embedding ";

constexpr std::string_view kBackfillHead =
    "SELECT notes.id AS id, notes.content_revision AS content_revision, "
    "COALESCE(NULLIF(substr(transcriptions.text, 1, 8000), ''), substr(notes.summary, 1, 4000), '') AS text ";
constexpr std::string_view kWithoutEmbedding = " AND (notes.embedding IS NULL OR length(notes.embedding) = 0)";

// "FROM notes CROSS JOIN transcriptions ... WHERE" the note is live and both rows are the owner's. The rows are
// those of an inner join; CROSS JOIN only tells SQLite to walk the notes (in the order of the owner's
// created_at index or of their ids, as the query sorts) and fetch each one's transcription by its key. Left
// to choose, without statistics, it walks every transcription of the owner and sorts the whole join, reading
// every note's text and vector where a page of them was asked for.
void append_owned_live_notes_with_transcription(std::string& sql, std::vector<SqlValue>& params,
                                                std::string_view owner_key) {
  const Condition note_owner = notes::owner_scope_filter(owner_key);
  const Condition transcription_owner = transcriptions::owner_scope_filter(owner_key);
  sql += "FROM notes CROSS JOIN transcriptions ON notes.transcription_id = transcriptions.id "
         "WHERE notes.deleted_at IS NULL AND ";
  sql += note_owner.sql;
  sql += " AND ";
  sql += transcription_owner.sql;
  detail::append(params, note_owner.params);
  detail::append(params, transcription_owner.params);
}

note::Model note_of(NoteSearchRow&& row) {
  return {.id = row.id,
          .transcription_id = row.transcription_id,
          .title = std::move(row.title),
          .summary = std::move(row.summary),
          .embedding = std::move(row.embedding),
          .processing_status = processing_status_parse_lossy(row.processing_status),
          .processing_error = std::move(row.processing_error),
          .note_type = note_type_parse_lossy(row.note_type),
          .metadata = std::move(row.metadata),
          .project_id = row.project_id,
          .meeting_template = std::nullopt,
          .owner_key = std::move(row.owner_key),
          .content_revision = row.content_revision,
          .created_at = row.created_at,
          .updated_at = row.updated_at,
          .deleted_at = row.deleted_at};
}

Result<std::vector<EmbeddingBackfillRow>> read_backfill(Connection& conn, const std::string& sql,
                                                        const std::vector<SqlValue>& params) {
  auto rows = detail::query_all(conn, sql, params);
  if (!rows) return std::move(rows).error();
  std::vector<EmbeddingBackfillRow> out;
  out.reserve(rows->size());
  for (const Row& row : *rows) {
    auto b = EmbeddingBackfillRow::read(row);
    if (!b) return std::move(b).error();
    out.push_back(std::move(*b));
  }
  return out;
}

}  // namespace

Result<std::vector<std::pair<note::Model, double>>> NoteRepository::search(Connection& conn,
                                                                           std::string_view owner_key,
                                                                           std::string_view query,
                                                                           std::optional<NoteType> note_type,
                                                                           std::int64_t limit,
                                                                           std::int64_t offset) const {
  using Hits = std::vector<std::pair<note::Model, double>>;
  Hits hits;
  const std::optional<std::string> match = notes::build_fts5_query(query);
  if (!match) return hits;
  const std::optional<std::string> type_text =
      note_type ? std::optional<std::string>(std::string(enum_text(*note_type))) : std::nullopt;

  auto read_hits = [](const std::vector<Row>& rows, Hits& out) -> Status {
    for (const Row& row : rows) {
      const SqlValue* id = row.find("id");
      if (id != nullptr && id->storage_class() == StorageClass::Null) continue;  // not the owner's note
      auto hit = NoteSearchRow::read(row);
      if (!hit) return std::move(hit).error();
      const double score = hit->score;
      out.emplace_back(note_of(std::move(*hit)), score);
    }
    return ok();
  };

  // Most searches are answered by ranking a few more matches than the page needs: unless other owners'
  // notes (or other types) crowd the best matches, the owner's best notes are among them, in the same order.
  const bool bounded_page = limit >= 0 && offset >= 0 && limit <= kMaxCandidates && offset <= kMaxCandidates;
  if (bounded_page) {
    const std::int64_t end = offset + limit;
    const std::int64_t candidates = candidate_count(end);
    std::string sql = "SELECT hits.score AS score, ";
    sql += kNoteColumns;
    sql += kCandidatesHead;
    std::vector<SqlValue> params{*match, candidates, std::string(owner_key)};
    if (type_text) {
      sql += " AND n.note_type = ?";
      params.emplace_back(*type_text);
    }
    sql += kCandidatesTail;
    auto rows = detail::query_all(conn, sql, params);
    if (!rows) return std::move(rows).error();
    Hits kept;
    if (auto read = read_hits(*rows, kept); !read) return read.error();
    const bool every_match_ranked = static_cast<std::int64_t>(rows->size()) < candidates;
    if (every_match_ranked || static_cast<std::int64_t>(kept.size()) >= end) {
      const auto first = std::min<std::size_t>(static_cast<std::size_t>(offset), kept.size());
      const auto last = std::min<std::size_t>(static_cast<std::size_t>(end), kept.size());
      hits.assign(std::make_move_iterator(kept.begin() + static_cast<std::ptrdiff_t>(first)),
                  std::make_move_iterator(kept.begin() + static_cast<std::ptrdiff_t>(last)));
      return hits;
    }
  }

  std::string sql = "SELECT ";
  sql += kNoteColumns;
  sql += ", bm25(notes_fts) AS score";
  sql += kSearchHead;
  std::vector<SqlValue> params{*match, std::string(owner_key)};
  if (type_text) {
    sql += kSearchTypeCondition;
    params.emplace_back(*type_text);
  }
  sql += kSearchTail;
  params.emplace_back(limit);
  params.emplace_back(offset);

  auto rows = detail::query_all(conn, sql, params);
  if (!rows) return std::move(rows).error();
  if (auto read = read_hits(*rows, hits); !read) return read.error();
  return hits;
}

Result<std::vector<NoteSearchDocument>> NoteRepository::list_search_documents_filtered(
    Connection& conn, std::string_view owner_key, const SearchDocumentFilter& filter) const {
  std::vector<NoteSearchDocument> documents;
  if (filter.note_ids && filter.note_ids->empty()) return documents;

  std::string sql(kDocumentsHead);
  sql += filter.excerpts_only ? kDocumentsExcerpts : kDocumentsWhole;
  sql += filter.read_embedding ? kDocumentsEmbedding : kDocumentsNoEmbedding;
  std::vector<SqlValue> params;
  append_owned_live_notes_with_transcription(sql, params, owner_key);
  if (filter.created_since) {
    sql += " AND notes.created_at >= ?";
    params.emplace_back(format_stored_date_time(*filter.created_since));
  }
  if (filter.created_until) {
    sql += " AND notes.created_at <= ?";
    params.emplace_back(format_stored_date_time(*filter.created_until));
  }
  if (filter.note_ids) {
    sql += " AND notes.id IN (";
    for (std::size_t i = 0; i < filter.note_ids->size(); ++i) {
      sql += i == 0 ? "?" : ", ?";
      params.emplace_back((*filter.note_ids)[i]);
    }
    sql += ")";
  } else {
    sql += " ORDER BY notes.created_at DESC";
  }
  if (filter.limit) {
    sql += " LIMIT ?";
    params.push_back(detail::sql_count(*filter.limit));
  }

  auto rows = detail::query_all(conn, sql, params);
  if (!rows) return std::move(rows).error();
  documents.reserve(rows->size());
  for (const Row& row : *rows) {
    auto d = SearchDocumentRow::read(row);
    if (!d) return std::move(d).error();
    documents.push_back({.id = d->id,
                         .title = std::move(d->title),
                         .summary = std::move(d->summary),
                         .transcription_text = std::move(d->transcription_text),
                         .embedding = std::move(d->embedding),
                         .note_type = note_type_parse_lossy(d->note_type),
                         .metadata = std::move(d->metadata),
                         .created_at = d->created_at});
  }
  return documents;
}

Result<std::vector<EmbeddingBackfillRow>> NoteRepository::list_embedding_backfill_documents(
    Connection& conn, std::string_view owner_key, std::optional<std::int64_t> before_id, std::uint64_t limit,
    bool include_embedded) const {
  std::string sql(kBackfillHead);
  std::vector<SqlValue> params;
  append_owned_live_notes_with_transcription(sql, params, owner_key);
  if (before_id) {
    sql += " AND notes.id < ?";
    params.emplace_back(*before_id);
  }
  if (!include_embedded) sql += kWithoutEmbedding;
  sql += " ORDER BY notes.id DESC LIMIT ?";
  params.push_back(detail::sql_count(limit));
  return read_backfill(conn, sql, params);
}

Result<std::optional<EmbeddingBackfillRow>> NoteRepository::get_missing_embedding_document(
    Connection& conn, std::string_view owner_key, std::int64_t id) const {
  std::string sql(kBackfillHead);
  std::vector<SqlValue> params;
  append_owned_live_notes_with_transcription(sql, params, owner_key);
  sql += " AND notes.id = ?";
  params.emplace_back(id);
  sql += kWithoutEmbedding;
  sql += " LIMIT 1";
  auto rows = read_backfill(conn, sql, params);
  if (!rows) return std::move(rows).error();
  if (rows->empty()) return std::optional<EmbeddingBackfillRow>();
  return std::optional<EmbeddingBackfillRow>(std::move(rows->front()));
}

Result<std::uint64_t> NoteRepository::count_by_type(Connection& conn, std::span<const Condition> conditions,
                                                    NoteType type) const {
  std::vector<Condition> all(conditions.begin(), conditions.end());
  all.push_back({"notes.note_type = ?", {std::string(enum_text(type))}});
  return count_where(conn, all);
}

Result<std::uint64_t> NoteRepository::count_where(Connection& conn, std::span<const Condition> conditions) const {
  std::string sql = "SELECT COUNT(*) AS n FROM notes WHERE 1";
  std::vector<SqlValue> params;
  for (const Condition& c : conditions) {
    sql += " AND (" + c.sql + ")";
    detail::append(params, c.params);
  }
  auto row = detail::query_first(conn, sql, params);
  if (!row) return row.error();
  const SqlValue* n = *row ? (*row)->find("n") : nullptr;
  if (n == nullptr || n->storage_class() != StorageClass::Integer) {
    return error::Error::database(error::DbError::query("COUNT(*) returned no integer"));
  }
  return static_cast<std::uint64_t>(n->as_integer());
}

}  // namespace orlix::db
