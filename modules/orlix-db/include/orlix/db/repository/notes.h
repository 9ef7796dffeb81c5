// The notes repository: every read of one note and every targeted change of a `notes` row, plus the search,
// retrieval-document and embedding-backfill reads (their rows are in note_search.h). Every operation is
// confined to the caller's owner key and ignores soft-deleted notes: a note of another owner, or one whose
// `deleted_at` is set, is treated as absent.
//   NoteRepository notes;
//   auto note = notes.get_by_id(conn, owner_key, id);            // Result<std::optional<note::Model>>
//   auto hits = notes.search(conn, owner_key, "budget", std::nullopt, 20, 0);
// Updates read the note, then write one UPDATE of the columns they change (always `owner_key`, and
// `updated_at` except for soft_delete); the read and the write are separate statements, so the later of two
// concurrent updates of a column wins. Callers that read a note's content, change it and write it back hold
// notes::NOTE_CONTENT_MUTATION_LOCK around the whole sequence; the repository never takes it.
// Holds no state but its clock. Failures are the database variant of error::Error, and NotFound
// "Note not found" for an update of an absent note; reads report absence as nullopt or an empty list.
#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "orlix/core/clock.h"
#include "orlix/core/result.h"
#include "orlix/core/timestamp.h"
#include "orlix/db/connection.h"
#include "orlix/db/entities/note.h"
#include "orlix/db/repository/condition.h"
#include "orlix/db/repository/note_search.h"

namespace orlix::db {

namespace notes {

// "notes.owner_key = ?" bound to `owner_key`. Rows with a NULL or another account's key never match; rows
// stored before owner scoping are adopted for the current owner elsewhere, never here.
Condition owner_scope_filter(std::string_view owner_key);

// The longest title a note may have, in characters: every device's sync decoder refuses a longer one, so a
// note holding it could never be sent.
inline constexpr std::size_t kMaxNoteTitleChars = 10000;

// Held by every caller around a read-modify-write of a note's content (saving a meeting, workout edits,
// persisting the AI result, metadata, note-type and speaker edits, dictation extraction, agent actions), so
// that two such sequences never interleave. Process-wide.
extern std::mutex NOTE_CONTENT_MUTATION_LOCK;

// A note with the transcription and recording it was made from, as read by get_with_data and
// list_recent_with_data; enumerations stay text here.
struct NoteJoined {
  std::int64_t id = 0;
  std::string title;
  std::optional<std::string> summary;
  std::string processing_status;
  std::optional<std::string> processing_error;
  std::string note_type;
  std::optional<std::string> metadata;
  std::optional<std::int64_t> project_id;
  std::optional<std::string> owner_key;
  std::int64_t content_revision = 0;
  time::Timestamp created_at;
  std::string transcription_text;
  std::string language;
  std::string provider;
  std::optional<float> confidence;
  std::string audio_path;
  std::int64_t duration_ms = 0;

  // Reads the columns of those names; a NULL in a required column is reported after the whole row was read.
  static Result<NoteJoined> read(const Row& row);
};

// A short line about a recent note, for the memory context given to the language model.
struct NoteSummaryRow {
  std::int64_t id = 0;
  std::string title;
  std::optional<std::string> summary;
  time::Timestamp created_at;

  static Result<NoteSummaryRow> read(const Row& row);
};

}  // namespace notes

// "keyboard", "note", "meeting", "task" and "workout" (exactly, case-sensitive) give those types; every other
// text, "voice" included, gives Voice. Never fails.
NoteType note_type_parse_lossy(std::string_view text);
// "pending", "processing" and "failed" give those statuses; every other text gives Completed.
ProcessingStatus processing_status_parse_lossy(std::string_view text);

// A note with its transcription and recording, its enumerations parsed leniently.
struct NoteWithData {
  std::int64_t id = 0;
  std::string title;
  std::optional<std::string> summary;
  ProcessingStatus processing_status = ProcessingStatus::Completed;
  std::optional<std::string> processing_error;
  NoteType note_type = NoteType::Voice;
  std::optional<std::string> metadata;
  std::optional<std::int64_t> project_id;
  std::optional<std::string> owner_key;
  std::int64_t content_revision = 0;
  time::Timestamp created_at;
  std::string transcription_text;
  std::string language;
  std::string provider;
  std::optional<float> confidence;
  std::string audio_path;
  std::int64_t duration_ms = 0;
};

// What the AI post-processing of a note produced; absent parts leave the note's value as it is.
struct NoteAiResult {
  std::optional<std::string> title;
  std::optional<std::string> summary;
  std::optional<NoteType> note_type;
  std::optional<std::string> metadata;
  std::optional<Blob> embedding;
};

// A note to insert. Summary, embedding and processing error start NULL; project, meeting template, content
// revision and deletion take the table's defaults.
struct NewNote {
  std::int64_t transcription_id = 0;
  std::string title;
  NoteType note_type = NoteType::Voice;
  ProcessingStatus processing_status = ProcessingStatus::Completed;
  std::optional<std::string> metadata;  // the note metadata JSON document
  std::string owner_key;
};

class NoteRepository {
 public:
  explicit NoteRepository(const time::Clock& clock = time::system_clock()) : clock_(&clock) {}

  // Inserts the note with `created_at` = `updated_at` = now and returns it as stored. The transcription's
  // existence is left to the schema's foreign key.
  Result<note::Model> create(Connection& conn, const NewNote& note) const;

  // The live note `id` of `owner_key`, or nullopt. Fails when the stored type or status is no known text.
  Result<std::optional<note::Model>> get_by_id(Connection& conn, std::string_view owner_key,
                                               std::int64_t id) const;
  // The same read on the connection of the caller's open transaction, seeing its uncommitted writes.
  Result<std::optional<note::Model>> get_by_id_in_txn(Connection& txn_conn, std::string_view owner_key,
                                                      std::int64_t id) const;

  // The live note with its transcription and recording, or nullopt (also when either of those rows is
  // missing). Type and status are parsed leniently and never fail the read.
  Result<std::optional<NoteWithData>> get_with_data(Connection& conn, std::string_view owner_key,
                                                    std::int64_t id) const;
  // The same records of the notes among `ids`, in the order of `ids`; an id without one is left out, and an id
  // given twice appears once. A few queries for the whole list, whatever its length.
  Result<std::vector<NoteWithData>> list_with_data_by_ids(Connection& conn, std::string_view owner_key,
                                                          std::span<const std::int64_t> ids) const;
  // A page of the same records, newest `created_at` first, of one stored type when `note_type` is given.
  // Counts beyond the signed 64-bit range are bound as its largest value.
  Result<std::vector<NoteWithData>> list_recent_with_data(Connection& conn, std::string_view owner_key,
                                                          std::uint64_t limit, std::uint64_t offset,
                                                          std::optional<NoteType> note_type = std::nullopt) const;
  // The owner's live, completed notes whose stored metadata text holds "analysisProvider":"heuristic" exactly
  // so (the compact form the enrichment writes; a blank around the colon does not match), newest `created_at`
  // first, at most `limit`: the notes whose enrichment fell back to the rules. Every value is bound.
  Result<std::vector<note::Model>> list_heuristic_extractions(Connection& conn, std::string_view owner_key,
                                                              std::uint64_t limit) const;
  // The newest live notes as short lines, newest first.
  Result<std::vector<notes::NoteSummaryRow>> list_recent_summaries(Connection& conn, std::string_view owner_key,
                                                                   std::uint64_t limit) const;

  // Sets `project_id`, or clears it for nullopt.
  Result<note::Model> set_project(Connection& conn, std::string_view owner_key, std::int64_t id,
                                  std::optional<std::int64_t> project_id) const;
  // Writes the title and the summary that are given; absent ones keep their stored values. The titles come from
  // the AI and the heuristics: one over notes::kMaxNoteTitleChars is cut to it on a character boundary.
  Result<note::Model> update_title_summary(Connection& conn, std::string_view owner_key, std::int64_t id,
                                           std::optional<std::string_view> title,
                                           std::optional<std::string_view> summary) const;
  // Sets the status and the error text (NULL when absent). A meeting note only ever leaves its status to
  // become completed: for any other status it is returned as stored and nothing is written.
  Result<note::Model> update_processing_status(Connection& conn, std::string_view owner_key, std::int64_t id,
                                               ProcessingStatus status,
                                               std::optional<std::string_view> processing_error) const;
  // Writes the metadata without counting a content change (capture pipeline, debrief).
  Result<note::Model> replace_metadata(Connection& conn, std::string_view owner_key, std::int64_t id,
                                       std::optional<std::string_view> metadata) const;
  // Writes the metadata as a content change made for the user: `content_revision` rises by one, staying at
  // the largest 64-bit value once there.
  Result<note::Model> update_metadata(Connection& conn, std::string_view owner_key, std::int64_t id,
                                      std::optional<std::string_view> metadata) const;
  // Sets the note's type as a content change made for the user (`content_revision` as update_metadata),
  // even when the type does not change.
  Result<note::Model> set_note_type(Connection& conn, std::string_view owner_key, std::int64_t id,
                                    NoteType note_type) const;
  // Turns the note into a saved meeting in one UPDATE: title, summary, type meeting, metadata, status
  // completed without error text, as a content change (`content_revision` + 1, capped as above). A title
  // over notes::kMaxNoteTitleChars is the validation error "Title cannot be longer than 10000 characters".
  Result<note::Model> save_meeting(Connection& conn, std::string_view owner_key, std::int64_t id,
                                   std::string_view title, std::string_view summary, std::string_view metadata) const;
  // Sets `meeting_template` alone; `updated_at` keeps its value.
  Result<note::Model> set_meeting_template(Connection& conn, std::string_view owner_key, std::int64_t id,
                                           std::string_view meeting_template) const;
  // Stores the AI result on the caller's open transaction (the caller commits or rolls back). A meeting note
  // keeps its title, summary, type and metadata; every note takes the embedding when given and ends
  // completed with no error text. `content_revision` is not changed. A title is cut as update_title_summary cuts.
  Result<note::Model> apply_ai_result_on(Connection& txn_conn, std::string_view owner_key, std::int64_t id,
                                         const NoteAiResult& result) const;
  // Sets `deleted_at` = now; `updated_at` and `content_revision` keep their values. From then on the note is
  // absent everywhere here. NotFound "Note not found" when the owner has no such live note.
  Status soft_delete(Connection& conn, std::string_view owner_key, std::int64_t id) const;
  // The same on the connection of the caller's open transaction (the caller commits or rolls back).
  Status soft_delete_in_txn(Connection& txn_conn, std::string_view owner_key, std::int64_t id) const {
    return soft_delete(txn_conn, owner_key, id);
  }

  // Full-text search of the owner's live notes, best bm25 match first, optionally of one type. An empty or
  // unusable query (no term survives build_fts5_query) gives an empty list without touching the database.
  // Each note carries no `meeting_template`; type and status are parsed leniently.
  Result<std::vector<std::pair<note::Model, double>>> search(Connection& conn, std::string_view owner_key,
                                                             std::string_view query,
                                                             std::optional<NoteType> note_type,
                                                             std::int64_t limit, std::int64_t offset) const;
  // The owner's live notes whose transcription exists under the same owner, as retrieval documents; newest
  // first unless an id list is given (then in the database's order).
  Result<std::vector<NoteSearchDocument>> list_search_documents_filtered(Connection& conn,
                                                                         std::string_view owner_key,
                                                                         const SearchDocumentFilter& filter) const;
  // The number of notes of `type` among those the caller's conditions select (owner scope, deletion, date
  // range...: each a fixed condition on `notes` with bound values, joined with AND); the type is one more
  // condition. With no conditions every note of the type counts.
  Result<std::uint64_t> count_by_type(Connection& conn, std::span<const Condition> conditions, NoteType type) const;
  // The number of notes the caller's conditions select, whatever their type.
  Result<std::uint64_t> count_where(Connection& conn, std::span<const Condition> conditions) const;
  // Notes whose text still has to be embedded (all of them with `include_embedded`), newest id first, below
  // `before_id` when given, so callers can walk every candidate page by page.
  Result<std::vector<EmbeddingBackfillRow>> list_embedding_backfill_documents(
      Connection& conn, std::string_view owner_key, std::optional<std::int64_t> before_id, std::uint64_t limit,
      bool include_embedded) const;
  // The backfill row of one note, when it is live, the owner's on both tables and has no embedding.
  Result<std::optional<EmbeddingBackfillRow>> get_missing_embedding_document(Connection& conn,
                                                                             std::string_view owner_key,
                                                                             std::int64_t id) const;

 private:
  // The live note of the owner, or NotFound "Note not found".
  Result<note::Model> load_for_update(Connection& conn, std::string_view owner_key, std::int64_t id) const;
  // Whether a write moves the note's `updated_at` to now (a user-visible edit) or leaves it as stored.
  enum class Stamp { UpdatedAt, Unchanged };
  // Starts from `stored` with every column unchanged, lets `change` set columns, stamps the owner key (and
  // `updated_at` for Stamp::UpdatedAt) and writes one UPDATE by id.
  template <class Change>
  Result<note::Model> write(Connection& conn, std::string_view owner_key, const note::Model& stored, Stamp stamp,
                            Change change) const;

  const time::Clock* clock_;
};

}  // namespace orlix::db
