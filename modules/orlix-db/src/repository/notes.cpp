/*
 * Stores and fetches notes for one owner at a time over a connection the caller supplies. Every
 * lookup is limited to the given owner key and skips notes whose deleted_at is set, so a deleted
 * or foreign note looks the same as a missing one. Reads return the whole row, the row joined with
 * its transcription and recording, or a short summary. Updates load the stored row first, then
 * hand it to write with a small lambda that sets the fields to change, and return the resulting
 * model. No transaction is opened here, so a caller that needs load and write to be one step must
 * arrange that itself.
 */
#include "orlix/db/repository/notes.h"

#include <algorithm>
#include <limits>
#include <unordered_map>

#include "orlix/core/text_limits.h"
#include "orlix/core/utf8.h"
#include "orlix/db/bound_query.h"
#include "repository/row_reader.h"
#include "repository/sql.h"

namespace orlix::db {
namespace notes {

// No method below locks this, so holding it is up to the code that calls them. A std::mutex is not
// recursive: a thread that already holds it must not lock it again.
std::mutex NOTE_CONTENT_MUTATION_LOCK;

// Returns the SQL text together with the value for its one placeholder. Callers must put the value
// at the same position in their parameter list as the text has in their statement. The column is
// qualified because transcriptions and recordings have an owner_key too, and a bare name would be
// ambiguous in the joined select. The key is copied, so the condition does not depend on the
// caller's view staying alive.
Condition owner_scope_filter(std::string_view owner_key) {
  return {"notes.owner_key = ?", {std::string(owner_key)}};
}

// Columns are found by name, and the names are the aliases given in kNoteWithDataSelect; renaming
// one there means renaming it here.
Result<NoteJoined> NoteJoined::read(const Row& row) {
  NoteJoined n;
  detail::RowReader r(row);
  r.read("id", n.id);
  r.read("title", n.title);
  r.read("summary", n.summary);
  r.read("processing_status", n.processing_status);
  r.read("processing_error", n.processing_error);
  r.read("note_type", n.note_type);
  r.read_document("metadata", n.metadata);
  r.read("project_id", n.project_id);
  r.read("owner_key", n.owner_key);
  r.read("content_revision", n.content_revision);
  r.read("created_at", n.created_at);
  r.read("transcription_text", n.transcription_text);
  r.read("language", n.language);
  r.read("provider", n.provider);
  r.read("confidence", n.confidence);
  r.read("audio_path", n.audio_path);
  r.read("duration_ms", n.duration_ms);
  // The single reads are not checked one by one; the reader is asked once here, before a partly
  // filled row could be returned.
  if (auto s = r.status(); !s) return std::move(s).error();
  return n;
}

// Matches the four columns selected by list_recent_summaries, and needs the same change as that
// select when a field is added.
Result<NoteSummaryRow> NoteSummaryRow::read(const Row& row) {
  NoteSummaryRow n;
  detail::RowReader r(row);
  r.read("id", n.id);
  r.read("title", n.title);
  r.read("summary", n.summary);
  r.read("created_at", n.created_at);
  if (auto s = r.status(); !s) return std::move(s).error();
  return n;
}

}  // namespace notes

// Never fails: any text not listed becomes Voice, including the empty string and a different case
// such as "Meeting". A new type must be added here, or its stored notes will be read back as
// Voice.
NoteType note_type_parse_lossy(std::string_view text) {
  if (text == "keyboard") return NoteType::Keyboard;
  if (text == "note") return NoteType::Note;
  if (text == "meeting") return NoteType::Meeting;
  if (text == "task") return NoteType::Task;
  if (text == "workout") return NoteType::Workout;
  return NoteType::Voice;
}

// The fallback is Completed, so an unknown status reads as finished work rather than as something
// still pending or failed.
ProcessingStatus processing_status_parse_lossy(std::string_view text) {
  if (text == "pending") return ProcessingStatus::Pending;
  if (text == "processing") return ProcessingStatus::Processing;
  if (text == "failed") return ProcessingStatus::Failed;
  return ProcessingStatus::Completed;
}

namespace {

// Ends in "AND ", so a caller must append at least one condition. The inner joins drop a note that
// lacks its transcription or recording, which means get_with_data can come back empty for an id
// that get_by_id finds.
constexpr std::string_view kNoteWithDataSelect =
    "SELECT notes.id AS id, notes.title AS title, notes.summary AS summary, "
    "notes.processing_status AS processing_status, notes.processing_error AS processing_error, "
    "notes.note_type AS note_type, notes.metadata AS metadata, notes.project_id AS project_id, "
    "notes.owner_key AS owner_key, notes.content_revision AS content_revision, notes.created_at AS created_at, "
    "transcriptions.text AS transcription_text, transcriptions.language AS language, "
    "transcriptions.provider AS provider, transcriptions.confidence AS confidence, "
    "recordings.file_path AS audio_path, recordings.duration_ms AS duration_ms "
    "FROM notes "
    "INNER JOIN transcriptions ON notes.transcription_id = transcriptions.id "
    "INNER JOIN recordings ON transcriptions.recording_id = recordings.id "
    "WHERE notes.deleted_at IS NULL AND ";

// Takes the joined row apart by moving its strings, so the row must not be used afterwards. Status
// and type turn from text into enums here, and since both parsers have a fallback this step cannot
// fail. Designated initialisers must stay in the order in which NoteWithData declares its members.
NoteWithData with_data(notes::NoteJoined&& j) {
  return {.id = j.id,
          .title = std::move(j.title),
          .summary = std::move(j.summary),
          .processing_status = processing_status_parse_lossy(j.processing_status),
          .processing_error = std::move(j.processing_error),
          .note_type = note_type_parse_lossy(j.note_type),
          .metadata = std::move(j.metadata),
          .project_id = j.project_id,
          .owner_key = std::move(j.owner_key),
          .content_revision = j.content_revision,
          .created_at = j.created_at,
          .transcription_text = std::move(j.transcription_text),
          .language = std::move(j.language),
          .provider = std::move(j.provider),
          .confidence = j.confidence,
          .audio_path = std::move(j.audio_path),
          .duration_ms = j.duration_ms};
}

// Expects SQL built on kNoteWithDataSelect, with params in the order of its placeholders. No rows
// gives an empty vector, while a single unreadable row fails the whole call instead of being left
// out.
Result<std::vector<NoteWithData>> read_with_data(Connection& conn, const std::string& sql,
                                                 const std::vector<SqlValue>& params) {
  auto rows = detail::query_all(conn, sql, params);
  if (!rows) return std::move(rows).error();
  std::vector<NoteWithData> notes;
  notes.reserve(rows->size());
  for (const Row& row : *rows) {
    auto joined = notes::NoteJoined::read(row);
    if (!joined) return std::move(joined).error();
    notes.push_back(with_data(std::move(*joined)));
  }
  return notes;
}

// The next content revision; saturates rather than wrapping to a negative revision.
std::int64_t next_revision(std::int64_t revision) {
  // Revision 7 becomes 8; the largest value stays as it is, because adding one to it would be
  // signed overflow, which is undefined in C++.
  return revision == std::numeric_limits<std::int64_t>::max() ? revision : revision + 1;
}

// Keeps "no text" and "empty text" apart: nullopt stays nullopt, while an empty view becomes a
// present, empty string.
std::optional<std::string> owned(std::optional<std::string_view> text) {
  if (!text) return std::nullopt;
  return std::string(*text);
}

// A title written by the AI or the heuristics, cut on a character boundary to what every device takes.
std::string_view within_title_limit(std::string_view title) {
  return text::utf8::first_chars(title, notes::kMaxNoteTitleChars);
}

}  // namespace

// Has three outcomes: an error when the query or the mapping fails, an empty optional when no live
// note of this owner has the id, or the note itself. Callers have to check both layers before
// using the model.
Result<std::optional<note::Model>> NoteRepository::get_by_id(Connection& conn, std::string_view owner_key,
                                                             std::int64_t id) const {
  const Condition owner = notes::owner_scope_filter(owner_key);
  // The id goes first because its placeholder stands before the owner condition in the statement
  // below.
  std::vector<SqlValue> params{id};
  detail::append(params, owner.params);
  auto row = detail::query_first(
      conn, "SELECT notes.* FROM notes WHERE notes.id = ? AND notes.deleted_at IS NULL AND " + owner.sql + " LIMIT 1",
      params);
  if (!row) return std::move(row).error();
  if (!*row) return std::optional<note::Model>();
  auto note = note::kMapping.read(**row);
  if (!note) return std::move(note).error();
  return std::optional<note::Model>(std::move(*note));
}

// Runs the same query as get_by_id and does not check that a transaction is open; passing the
// transaction's own connection is the caller's part.
Result<std::optional<note::Model>> NoteRepository::get_by_id_in_txn(Connection& txn_conn,
                                                                    std::string_view owner_key,
                                                                    std::int64_t id) const {
  return get_by_id(txn_conn, owner_key, id);
}

Result<std::optional<NoteWithData>> NoteRepository::get_with_data(Connection& conn, std::string_view owner_key,
                                                                  std::int64_t id) const {
  const Condition owner = notes::owner_scope_filter(owner_key);
  // The owner condition comes directly after the select here, so its value leads and the id
  // follows, the reverse of get_by_id.
  std::vector<SqlValue> params = owner.params;
  params.emplace_back(id);
  auto notes = read_with_data(conn, std::string(kNoteWithDataSelect) + owner.sql + " AND notes.id = ? LIMIT 1",
                              params);
  if (!notes) return std::move(notes).error();
  if (notes->empty()) return std::optional<NoteWithData>();
  return std::optional<NoteWithData>(std::move(notes->front()));
}

// The result follows the order of ids, not that of the database. Ids that are unknown, deleted or
// another owner's are left out without an error, so the result can be shorter than the input and
// must not be matched to it by position.
Result<std::vector<NoteWithData>> NoteRepository::list_with_data_by_ids(Connection& conn,
                                                                        std::string_view owner_key,
                                                                        std::span<const std::int64_t> ids) const {
  // Well below SQLite's limit on bound values; a search page is one query.
  constexpr std::size_t kIdsPerQuery = 500;
  const Condition owner = notes::owner_scope_filter(owner_key);
  std::unordered_map<std::int64_t, NoteWithData> found;
  // With 1,200 ids this runs three queries, for 500, 500 and 200 ids. With no ids the loop is
  // skipped, so an empty IN list is never built and the result is empty.
  for (std::size_t start = 0; start < ids.size(); start += kIdsPerQuery) {
    const auto chunk = ids.subspan(start, std::min(kIdsPerQuery, ids.size() - start));
    // Each chunk starts again from the owner's value, since every statement repeats the owner
    // condition ahead of its ids.
    std::vector<SqlValue> params = owner.params;
    params.insert(params.end(), chunk.begin(), chunk.end());
    auto notes = read_with_data(
        conn, std::string(kNoteWithDataSelect) + owner.sql + " AND notes.id IN (" + sql_placeholders(chunk.size()) + ")",
        params);
    if (!notes) return std::move(notes).error();
    // An id that occurs in two chunks is fetched twice; emplace keeps the first copy.
    for (auto& note : *notes) found.emplace(note.id, std::move(note));
  }
  std::vector<NoteWithData> ordered;
  ordered.reserve(found.size());
  for (const std::int64_t id : ids) {
    // Extracting removes the entry, so a repeated id appears only at its first position: ids 7, 3,
    // 7 give notes 7, 3, and just 7 if note 3 is deleted.
    if (auto note = found.extract(id)) ordered.push_back(std::move(note.mapped()));
  }
  return ordered;
}

Result<std::vector<NoteWithData>> NoteRepository::list_recent_with_data(Connection& conn,
                                                                        std::string_view owner_key,
                                                                        std::uint64_t limit,
                                                                        std::uint64_t offset,
                                                                        std::optional<NoteType> note_type) const {
  const Condition owner = notes::owner_scope_filter(owner_key);
  std::vector<SqlValue> params = owner.params;
  std::string sql = std::string(kNoteWithDataSelect) + owner.sql;
  // The optional filter adds its text and its value together, after the owner and before limit and
  // offset, so placeholders and parameters stay in step whether or not a type is given.
  if (note_type) {
    sql += " AND notes.note_type = ?";
    params.emplace_back(std::string(enum_text(*note_type)));
  }
  // The counts arrive as unsigned 64-bit numbers, while SQLite integers are signed, hence the
  // conversion before binding.
  params.emplace_back(detail::sql_count(limit));
  params.emplace_back(detail::sql_count(offset));
  return read_with_data(conn, sql + " ORDER BY notes.created_at DESC LIMIT ? OFFSET ?", params);
}

Result<std::vector<note::Model>> NoteRepository::list_heuristic_extractions(Connection& conn,
                                                                          std::string_view owner_key,
                                                                          std::uint64_t limit) const {
  const Condition owner = notes::owner_scope_filter(owner_key);
  std::vector<SqlValue> params = owner.params;
  params.emplace_back(std::string(enum_text(ProcessingStatus::Completed)));
  // This is a plain text match on the stored metadata, not a JSON lookup. It finds the pair at any
  // depth, but only when written without a space after the colon, so whatever writes the metadata
  // has to keep that compact form. Notes with NULL metadata do not match.
  params.emplace_back(std::string(R"(%"analysisProvider":"heuristic"%)"));
  params.emplace_back(detail::sql_count(limit));
  auto rows = detail::query_all(conn,
                                "SELECT notes.* FROM notes WHERE notes.deleted_at IS NULL AND " + owner.sql +
                                    " AND notes.processing_status = ? AND notes.metadata LIKE ?"
                                    " ORDER BY notes.created_at DESC LIMIT ?",
                                params);
  if (!rows) return std::move(rows).error();
  std::vector<note::Model> found;
  found.reserve(rows->size());
  for (const Row& row : *rows) {
    auto note = note::kMapping.read(row);
    if (!note) return std::move(note).error();
    found.push_back(std::move(*note));
  }
  return found;
}

// Reads from notes alone, so it also lists notes that the inner joins of list_recent_with_data
// would drop.
Result<std::vector<notes::NoteSummaryRow>> NoteRepository::list_recent_summaries(Connection& conn,
                                                                                 std::string_view owner_key,
                                                                                 std::uint64_t limit) const {
  const Condition owner = notes::owner_scope_filter(owner_key);
  std::vector<SqlValue> params = owner.params;
  params.emplace_back(detail::sql_count(limit));
  auto rows = detail::query_all(
      conn,
      "SELECT notes.id AS id, notes.title AS title, notes.summary AS summary, notes.created_at AS created_at "
      "FROM notes WHERE notes.deleted_at IS NULL AND " +
          owner.sql + " ORDER BY notes.created_at DESC LIMIT ?",
      params);
  if (!rows) return std::move(rows).error();
  std::vector<notes::NoteSummaryRow> summaries;
  summaries.reserve(rows->size());
  for (const Row& row : *rows) {
    auto summary = notes::NoteSummaryRow::read(row);
    if (!summary) return std::move(summary).error();
    summaries.push_back(std::move(*summary));
  }
  return summaries;
}

// Turns the empty optional of get_by_id into a not-found error, which leaves the update methods a
// single failure to pass on. It takes no database lock, despite its name.
Result<note::Model> NoteRepository::load_for_update(Connection& conn, std::string_view owner_key,
                                                    std::int64_t id) const {
  auto stored = get_by_id(conn, owner_key, id);
  if (!stored) return std::move(stored).error();
  if (!*stored) return error::Error::not_found("Note not found");
  return std::move(**stored);
}

// The shared last step of the updates. The change set starts from the loaded row, and the lambda
// is called once before this returns, which is why the callers can capture their arguments by
// reference.
template <class Change>
Result<note::Model> NoteRepository::write(Connection& conn, std::string_view owner_key, const note::Model& stored,
                                          Stamp stamp, Change change) const {
  ChangeSet changes = note::kMapping.change_set_of(stored);
  change(changes);
  // Set after the lambda has run, so no change can leave a different owner in the row. The load
  // has already matched this same key.
  changes.set("owner_key", owner_key);
  if (stamp == Stamp::UpdatedAt) changes.set("updated_at", clock_->now());
  return note::kMapping.update(conn, changes);
}

Result<note::Model> NoteRepository::create(Connection& conn, const NewNote& note) const {
  // The clock is read once, so a new note has exactly equal created_at and updated_at.
  const time::Timestamp now = clock_->now();
  ChangeSet changes = note::kMapping.new_change_set();
  changes.set("transcription_id", note.transcription_id);
  changes.set("title", note.title);
  changes.set_value("summary", SqlValue());
  changes.set_value("embedding", SqlValue());
  changes.set("processing_status", note.processing_status);
  changes.set_value("processing_error", SqlValue());
  changes.set("note_type", note.note_type);
  changes.set("metadata", note.metadata);
  changes.set("owner_key", note.owner_key);
  changes.set("created_at", now);
  changes.set("updated_at", now);
  return note::kMapping.insert(conn, changes);
}

Result<note::Model> NoteRepository::set_project(Connection& conn, std::string_view owner_key, std::int64_t id,
                                                std::optional<std::int64_t> project_id) const {
  auto stored = load_for_update(conn, owner_key, id);
  if (!stored) return stored;
  // An empty project_id is handed on as a value to set, unlike the optionals in
  // update_title_summary, where empty means "leave alone".
  return write(conn, owner_key, *stored, Stamp::UpdatedAt, [&](ChangeSet& c) { c.set("project_id", project_id); });
}

// A missing title or summary keeps the stored one. With both missing the note is still written and
// gets a new updated_at. The content revision does not move.
Result<note::Model> NoteRepository::update_title_summary(Connection& conn, std::string_view owner_key,
                                                         std::int64_t id, std::optional<std::string_view> title,
                                                         std::optional<std::string_view> summary) const {
  auto stored = load_for_update(conn, owner_key, id);
  if (!stored) return stored;
  return write(conn, owner_key, *stored, Stamp::UpdatedAt, [&](ChangeSet& c) {
    if (title) c.set("title", within_title_limit(*title));
    if (summary) c.set("summary", *summary);
  });
}

Result<note::Model> NoteRepository::update_processing_status(Connection& conn, std::string_view owner_key,
                                                             std::int64_t id, ProcessingStatus status,
                                                             std::optional<std::string_view> processing_error) const {
  auto stored = load_for_update(conn, owner_key, id);
  if (!stored) return stored;
  // A meeting's status is owned by the meeting flow; background steps must not move it anywhere but done.
  if (stored->note_type == NoteType::Meeting && status != ProcessingStatus::Completed) return stored;
  return write(conn, owner_key, *stored, Stamp::UpdatedAt, [&](ChangeSet& c) {
    c.set("processing_status", status);
    // Replaces the previous error in every case, so calling without an error text drops the one
    // left by an earlier failure.
    c.set("processing_error", owned(processing_error));
  });
}

// Leaves content_revision as it was; update_metadata is the variant that counts the change as a
// new revision.
Result<note::Model> NoteRepository::replace_metadata(Connection& conn, std::string_view owner_key,
                                                     std::int64_t id,
                                                     std::optional<std::string_view> metadata) const {
  auto stored = load_for_update(conn, owner_key, id);
  if (!stored) return stored;
  return write(conn, owner_key, *stored, Stamp::UpdatedAt,
               [&](ChangeSet& c) { c.set("metadata", owned(metadata)); });
}

Result<note::Model> NoteRepository::update_metadata(Connection& conn, std::string_view owner_key, std::int64_t id,
                                                    std::optional<std::string_view> metadata) const {
  auto stored = load_for_update(conn, owner_key, id);
  if (!stored) return stored;
  return write(conn, owner_key, *stored, Stamp::UpdatedAt, [&](ChangeSet& c) {
    c.set("metadata", owned(metadata));
    // Counted from the row loaded above, not by the database: loaded at 4, it is written as 5.
    // Another writer must therefore not come between the load and this write.
    c.set("content_revision", next_revision(stored->content_revision));
  });
}

// Changes the type and raises the revision, but leaves status and metadata alone. Once the type is
// Meeting, update_processing_status accepts only Completed and apply_ai_result_on keeps its hands
// off the text fields.
Result<note::Model> NoteRepository::set_note_type(Connection& conn, std::string_view owner_key, std::int64_t id,
                                                  NoteType note_type) const {
  auto stored = load_for_update(conn, owner_key, id);
  if (!stored) return stored;
  return write(conn, owner_key, *stored, Stamp::UpdatedAt, [&](ChangeSet& c) {
    c.set("note_type", note_type);
    c.set("content_revision", next_revision(stored->content_revision));
  });
}

Result<note::Model> NoteRepository::save_meeting(Connection& conn, std::string_view owner_key, std::int64_t id,
                                                 std::string_view title, std::string_view summary,
                                                 std::string_view metadata) const {
  // Checked before the database is touched. A title that is too long is refused with a reason
  // here, whereas update_title_summary and apply_ai_result_on shorten it; a blank title is
  // accepted.
  if (auto why = text::limit_refusal("Title", title, notes::kMaxNoteTitleChars, text::Blank::Allowed)) {
    return error::Error::validation(std::move(*why));
  }
  auto stored = load_for_update(conn, owner_key, id);
  if (!stored) return stored;
  // Type, content, status and revision go out in one update, so the note does not become a meeting
  // without its content. Any earlier processing error is cleared along with it.
  return write(conn, owner_key, *stored, Stamp::UpdatedAt, [&](ChangeSet& c) {
    c.set("title", title);
    c.set("summary", summary);
    c.set("note_type", NoteType::Meeting);
    c.set("metadata", metadata);
    c.set("processing_status", ProcessingStatus::Completed);
    c.set_value("processing_error", SqlValue());
    c.set("content_revision", next_revision(stored->content_revision));
  });
}

Result<note::Model> NoteRepository::set_meeting_template(Connection& conn, std::string_view owner_key,
                                                         std::int64_t id, std::string_view meeting_template) const {
  auto stored = load_for_update(conn, owner_key, id);
  if (!stored) return stored;
  // Choosing a template moves neither updated_at nor content_revision.
  return write(conn, owner_key, *stored, Stamp::Unchanged,
               [&](ChangeSet& c) { c.set("meeting_template", meeting_template); });
}

Result<note::Model> NoteRepository::apply_ai_result_on(Connection& txn_conn, std::string_view owner_key,
                                                       std::int64_t id, const NoteAiResult& result) const {
  auto stored = get_by_id_in_txn(txn_conn, owner_key, id);
  if (!stored) return std::move(stored).error();
  if (!*stored) return error::Error::not_found("Note not found");
  // Decided by the stored type, not by the one in the result: a voice note whose result says
  // Meeting still takes all the result's fields.
  const bool meeting = (*stored)->note_type == NoteType::Meeting;
  return write(txn_conn, owner_key, **stored, Stamp::UpdatedAt, [&](ChangeSet& c) {
    // A meeting's title, summary, type and metadata come from the meeting flow, not from the AI result.
    if (!meeting) {
      if (result.title) c.set("title", within_title_limit(*result.title));
      if (result.summary) c.set("summary", *result.summary);
      if (result.note_type) c.set("note_type", *result.note_type);
      if (result.metadata) c.set("metadata", *result.metadata);
    }
    // Outside the meeting check, so meetings get their embedding as well.
    if (result.embedding) c.set("embedding", *result.embedding);
    // Applies even when the result carries no fields at all: the note counts as completed and its
    // old error is cleared.
    c.set("processing_status", ProcessingStatus::Completed);
    c.set_value("processing_error", SqlValue());
  });
}

// Only marks the note; its row, transcription and recording stay in place. Since the load skips
// marked notes, deleting the same note a second time returns not found and keeps the first
// deletion time.
Status NoteRepository::soft_delete(Connection& conn, std::string_view owner_key, std::int64_t id) const {
  auto stored = load_for_update(conn, owner_key, id);
  if (!stored) return std::move(stored).error();
  // updated_at keeps its last value, so the time of deletion is found in deleted_at alone.
  auto deleted = write(conn, owner_key, *stored, Stamp::Unchanged,
                       [&](ChangeSet& c) { c.set("deleted_at", clock_->now()); });
  if (!deleted) return std::move(deleted).error();
  return ok();
}

}  // namespace orlix::db
