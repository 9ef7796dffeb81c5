/*
 * Ties recordings and their transcriptions to notes, and tracks captures that still wait for text.
 * create_pending_capture inserts a recording, an empty transcription, a note and the link between
 * them in one transaction. The two pending lists then sort an owner's unfinished notes by whether
 * the transcription text is still empty, and set_transcription can later point a link at another
 * transcription. Database and decoding errors are returned to the caller at the first failure.
 */
#include "orlix/db/repository/note_recordings.h"

#include "orlix/core/white_space.h"
#include "orlix/db/repository/notes.h"
#include "orlix/db/transaction.h"
#include "repository/row_reader.h"
#include "repository/sql.h"

namespace orlix::db {
namespace note_recordings {

// Column names here must match the aliases in kListWithData. The reads are not checked one by one;
// the reader's status is tested once at the end, before the struct is handed out.
Result<Joined> Joined::read(const Row& row) {
  Joined joined;
  detail::RowReader r(row);
  r.read("id", joined.id);
  r.read("recording_id", joined.recording_id);
  r.read("transcription_id", joined.transcription_id);
  r.read("created_at", joined.created_at);
  r.read("file_path", joined.file_path);
  r.read("duration_ms", joined.duration_ms);
  r.read("transcription_text", joined.transcription_text);
  r.read("sync_asset_state", joined.sync_asset_state);
  r.read("remote_asset_id", joined.remote_asset_id);
  if (auto s = r.status(); !s) return std::move(s).error();
  return joined;
}

}  // namespace note_recordings

namespace {

// The joined tables share column names such as id and created_at, so each column gets an alias
// that Joined::read can look up without ambiguity. The inner joins leave out a link whose
// recording or transcription row is absent. Newest links come first.
constexpr std::string_view kListWithData =
    "SELECT note_recordings.id AS id, note_recordings.recording_id AS recording_id, "
    "note_recordings.transcription_id AS transcription_id, note_recordings.created_at AS created_at, "
    "recordings.file_path AS file_path, recordings.duration_ms AS duration_ms, "
    "recordings.sync_asset_state AS sync_asset_state, recordings.remote_asset_id AS remote_asset_id, "
    "transcriptions.text AS transcription_text "
    "FROM note_recordings "
    "INNER JOIN recordings ON note_recordings.recording_id = recordings.id "
    "INNER JOIN transcriptions ON note_recordings.transcription_id = transcriptions.id "
    "WHERE note_recordings.note_id = ? "
    "ORDER BY note_recordings.created_at DESC";

// Stored on every recording made by create_pending_capture; the input is not consulted for the
// audio format.
constexpr std::int32_t kSampleRateHz = 16000;
constexpr std::int32_t kChannels = 1;

// Reports the first rule broken. Trimming serves only the test: an owner key or path of blanks is
// refused, but an accepted value is stored with its surrounding spaces. Zero is a valid duration
// and file size.
Status validate(const PendingCaptureInput& input) {
  if (text::trim_white_space(input.owner_key).empty()) {
    return error::Error::validation("Pending capture owner cannot be empty");
  }
  if (text::trim_white_space(input.file_path).empty()) {
    return error::Error::validation("Pending capture file path cannot be empty");
  }
  if (input.duration_ms < 0 || input.file_size_bytes < 0) {
    return error::Error::validation("Pending capture sizes cannot be negative");
  }
  return ok();
}

}  // namespace

// Opens no transaction of its own, so create_pending_capture can call it inside the one it holds.
// The caller supplies created_at, which lets the link carry the same time as the rows it joins.
Result<note_recording::Model> NoteRecordingRepository::create(Connection& conn, std::int64_t note_id,
                                                              std::int64_t recording_id,
                                                              std::int64_t transcription_id,
                                                              time::Timestamp created_at) const {
  ChangeSet changes = note_recording::kMapping.new_change_set();
  changes.set("note_id", note_id);
  changes.set("recording_id", recording_id);
  changes.set("transcription_id", transcription_id);
  changes.set("created_at", created_at);
  return note_recording::kMapping.insert(conn, changes);
}

// Reads the link, replaces one field in its change set and updates it, so an unknown id is
// reported as not_found before anything is written. Only the link row is touched; the
// transcription_id held by the note is a separate column.
Result<note_recording::Model> NoteRecordingRepository::set_transcription(Connection& conn, std::int64_t id,
                                                                         std::int64_t transcription_id) const {
  auto row = detail::query_first(conn, "SELECT note_recordings.* FROM note_recordings WHERE note_recordings.id = ? LIMIT 1",
                                 {id});
  if (!row) return std::move(row).error();
  if (!*row) return error::Error::not_found("Note recording not found");
  auto stored = note_recording::kMapping.read(**row);
  if (!stored) return std::move(stored).error();
  ChangeSet changes = note_recording::kMapping.change_set_of(*stored);
  changes.set("transcription_id", transcription_id);
  return note_recording::kMapping.update(conn, changes);
}

Result<std::vector<NoteRecordingWithData>> NoteRecordingRepository::list_with_data(Connection& conn,
                                                                                   std::int64_t note_id) const {
  auto rows = detail::query_all(conn, kListWithData, {note_id});
  if (!rows) return std::move(rows).error();
  std::vector<NoteRecordingWithData> list;
  list.reserve(rows->size());
  for (const Row& row : *rows) {
    auto joined = note_recordings::Joined::read(row);
    if (!joined) return std::move(joined).error();
    // Strings are moved out of the joined row, which is not used again. The remote asset id itself
    // is not passed on, only whether there is one.
    list.push_back({.id = joined->id,
                    .recording_id = joined->recording_id,
                    .transcription_id = joined->transcription_id,
                    .created_at = joined->created_at,
                    .file_path = std::move(joined->file_path),
                    .duration_ms = joined->duration_ms,
                    .transcription_text = std::move(joined->transcription_text),
                    .sync_asset_state = std::move(joined->sync_asset_state),
                    .remote_asset_available = joined->remote_asset_id.has_value()});
  }
  return list;
}

// Lists the owner's live notes whose transcription is still empty, in id order. The empty text is
// what create_pending_capture stores, so a new capture is found here until its text is filled in
// or its status changes.
Result<std::vector<note::Model>> NoteRecordingRepository::list_pending_transcription_notes(
    Connection& conn, std::string_view owner_key) const {
  const Condition owner = notes::owner_scope_filter(owner_key);
  // The owner condition supplies the only placeholders in this statement, so its params can be
  // bound as they are. Adding another placeholder means extending the params in the same order as
  // the SQL.
  auto rows = detail::query_all(conn,
                                "SELECT notes.* FROM notes INNER JOIN transcriptions ON notes.transcription_id = "
                                "transcriptions.id WHERE notes.deleted_at IS NULL AND " +
                                    owner.sql +
                                    " AND notes.processing_status = 'pending' AND transcriptions.text = '' "
                                    "ORDER BY notes.id",
                                owner.params);
  if (!rows) return std::move(rows).error();
  std::vector<note::Model> pending;
  pending.reserve(rows->size());
  for (const Row& row : *rows) {
    auto note = note::kMapping.read(row);
    if (!note) return std::move(note).error();
    pending.push_back(std::move(*note));
  }
  return pending;
}

// The counterpart for notes whose text has arrived but whose processing has not finished. The two
// lists test the text in opposite ways, so a note cannot meet both at once. This one also accepts
// the 'processing' status, which picks up notes whose processing was started but not completed,
// and it skips notes that already have metadata.
Result<std::vector<NoteRecordingRepository::TranscribedPendingNote>>
NoteRecordingRepository::list_transcribed_pending_notes(Connection& conn, std::string_view owner_key) const {
  const Condition owner = notes::owner_scope_filter(owner_key);
  auto rows = detail::query_all(
      conn,
      "SELECT notes.*, transcriptions.text AS transcript_text FROM notes INNER JOIN transcriptions ON "
      "notes.transcription_id = transcriptions.id WHERE notes.deleted_at IS NULL AND " +
          owner.sql +
          " AND notes.processing_status IN ('pending', 'processing') AND transcriptions.text <> '' AND "
          "notes.metadata IS NULL "
          "ORDER BY notes.id",
      owner.params);
  if (!rows) return std::move(rows).error();
  std::vector<TranscribedPendingNote> found;
  found.reserve(rows->size());
  for (const Row& row : *rows) {
    auto note = note::kMapping.read(row);
    if (!note) return std::move(note).error();
    // The transcript is not part of the note model, so it is read separately through its alias
    // from the same row.
    auto transcript = read_field<std::string>(row, {}, "transcript_text");
    if (!transcript) return std::move(transcript).error();
    found.push_back({std::move(*note), std::move(*transcript)});
  }
  return found;
}

// Inserts in dependency order, since each row needs ids generated before it: the transcription
// takes the recording's id, the note takes the transcription's, and the link takes all three.
// Input is validated before the transaction begins, so a rejected capture never reaches the
// database.
Result<PendingCaptureRows> NoteRecordingRepository::create_pending_capture(Connection& conn,
                                                                           const PendingCaptureInput& input) const {
  if (auto valid = validate(input); !valid) return std::move(valid).error();

  // Any return before commit() destroys the transaction, which rolls every insert back.
  auto tx = Transaction::begin(conn);
  if (!tx) return std::move(tx).error();
  // One time is used for all four rows, so they agree exactly. A supplied captured_at takes
  // precedence over the clock, which dates a capture saved late by when it was made.
  const time::Timestamp t = input.captured_at.value_or(clock_->now());

  ChangeSet recording_changes = recording::kMapping.new_change_set();
  recording_changes.set("file_path", input.file_path);
  recording_changes.set("duration_ms", input.duration_ms);
  recording_changes.set("sample_rate", kSampleRateHz);
  recording_changes.set("channels", kChannels);
  recording_changes.set("file_size_bytes", input.file_size_bytes);
  recording_changes.set("owner_key", input.owner_key);
  recording_changes.set("created_at", t);
  recording_changes.set("updated_at", t);
  auto recording = recording::kMapping.insert(conn, recording_changes);
  if (!recording) return std::move(recording).error();

  ChangeSet transcription_changes = transcription::kMapping.new_change_set();
  transcription_changes.set("recording_id", recording->id);
  // The text must be an empty string, not NULL: list_pending_transcription_notes compares it with
  // '', and in SQL a NULL would not satisfy that comparison.
  transcription_changes.set("text", std::string_view());
  transcription_changes.set("language", "unknown");
  transcription_changes.set("provider", "pending");
  transcription_changes.set_value("word_timestamps", SqlValue());
  transcription_changes.set("confidence", 0.0F);
  transcription_changes.set("owner_key", input.owner_key);
  transcription_changes.set("created_at", t);
  auto transcription = transcription::kMapping.insert(conn, transcription_changes);
  if (!transcription) return std::move(transcription).error();

  ChangeSet note_changes = note::kMapping.new_change_set();
  note_changes.set("transcription_id", transcription->id);
  note_changes.set("title", kPendingTitle);
  note_changes.set_value("summary", SqlValue());
  // With a NULL embedding the note also meets the missing-embedding condition of the backfill
  // queries in note search.
  note_changes.set_value("embedding", SqlValue());
  note_changes.set("processing_status", ProcessingStatus::Pending);
  note_changes.set_value("processing_error", SqlValue());
  note_changes.set("note_type", input.note_type);
  // A capture stored with metadata is left out of list_transcribed_pending_notes, which requires
  // that column to be NULL.
  note_changes.set("metadata", input.metadata);
  note_changes.set("meeting_template", input.meeting_template);
  note_changes.set("owner_key", input.owner_key);
  note_changes.set("created_at", t);
  note_changes.set("updated_at", t);
  auto note = note::kMapping.insert(conn, note_changes);
  if (!note) return std::move(note).error();

  auto link = create(conn, note->id, recording->id, transcription->id, t);
  if (!link) return std::move(link).error();

  // The models are returned only once the commit has succeeded, so the caller never receives ids
  // of rows that were not kept.
  if (auto committed = tx->commit(); !committed) return std::move(committed).error();
  return PendingCaptureRows{.recording = std::move(*recording),
                            .transcription = std::move(*transcription),
                            .note = std::move(*note),
                            .link = std::move(*link)};
}

}  // namespace orlix::db
