/*
 * Composes the sync document of one note, with its tags, project reference, transcriptions and
 * recordings carried inside it. compose_note gathers the parts; the media come from the note's
 * recording rows, completed by its primary transcription, and pass filters for owner and
 * duplicates. Composing also writes, because each transcription and recording taken is given a
 * link for its object id. The media lists are sorted by that id, so that unchanged content yields
 * the same JSON text on every run.
 */
#include <algorithm>
#include <set>
#include <utility>
#include <vector>

#include "orlix/db/enum_texts.h"
#include "orlix/db/repository/sync_local.h"
#include "orlix/json/convert.h"
#include "orlix/sync/note_document.h"
#include "orlix/sync/optional_json.h"
#include "sync/domain/composition_rows.h"
#include "sync/domain/document_composers.h"
#include "sync/domain/domain_failures.h"
#include "sync/domain/unresolved_references.h"

namespace orlix::sync::domain {
namespace {

// The transcriptions and recordings taken for one note, as they go into its document, and the object id of
// the note's primary transcription when it is among them.
struct NoteMedia {
  std::vector<TranscriptionDocument> transcriptions;
  std::vector<RecordingDocument> recordings;
  std::optional<std::string> primary_sync_id;
};

// Deletion is tested first, so a deleted recording that still has a remote asset id reads as
// Deleted, not RemoteEncrypted.
RecordingAssetState asset_state_of(const db::recording::Model& r) {
  if (r.deleted_at) return RecordingAssetState::Deleted;
  return r.remote_asset_id ? RecordingAssetState::RemoteEncrypted : RecordingAssetState::Unavailable;
}

// A missing manifest is simply left out, but one that cannot be parsed fails with Json, and that
// error passes through note_media and fails the whole note.
DomainResult<RecordingDocument> recording_document(const db::recording::Model& r, std::string sync_id,
                                                   std::string transcription_sync_id) {
  std::optional<AudioAssetManifest> manifest;
  if (r.remote_asset_manifest_json) {
    auto read = json::from_text<AudioAssetManifest>(*r.remote_asset_manifest_json);
    if (!read) return SyncDomainError(SyncDomainError::Kind::Json);
    manifest = std::move(*read);
  }
  // The values go in by position: the recording's own id comes before its transcription's, and as
  // both are strings, swapping them would still compile.
  return RecordingDocument{std::move(sync_id), std::move(transcription_sync_id), r.duration_ms, r.sample_rate,
                           r.channels, r.file_size_bytes, asset_state_of(r), r.remote_asset_id, std::move(manifest),
                           r.created_at, r.updated_at, r.deleted_at};
}

// The note_recordings rows with, in front, the primary transcription when no row names it; that
// transcription, read to make its row, is handed on so that it is not read again.
struct MediaRows {
  std::vector<db::note_recording::Model> rows;
  std::optional<db::transcription::Model> primary;
};

DomainResult<MediaRows> media_rows(db::Connection& conn, const db::note::Model& note) {
  auto rows = rows::note_recordings(conn, note.id);
  if (!rows) return database(std::move(rows).error());
  // Also false when the note has no rows at all, so a note with only a primary transcription still
  // gets a row for it.
  const bool named = std::any_of(rows->begin(), rows->end(),
                                 [&](const auto& row) { return row.transcription_id == note.transcription_id; });
  if (named) return MediaRows{std::move(*rows), std::nullopt};
  auto primary = rows::transcription(conn, note.transcription_id);
  if (!primary) return database(std::move(primary).error());
  if (*primary) {
    // The row exists in memory only, hence the id 0. It goes in front so that the primary is taken
    // first and, when a later row shares its recording, the recording is attached to the primary.
    rows->insert(rows->begin(), db::note_recording::Model{0, note.id, (*primary)->recording_id, (*primary)->id,
                                                          (*primary)->created_at});
  }
  return MediaRows{std::move(*rows), std::move(*primary)};
}

// Each row's transcription and then its recording, when they are the account's and not taken by an earlier
// row; a row whose transcription is skipped is skipped whole.
DomainResult<NoteMedia> note_media(db::Connection& conn, const db::note::Model& note, std::string_view scope) {
  auto media = media_rows(conn, note);
  if (!media) return std::move(media).error();
  const db::LocalSyncRepository links;
  NoteMedia out;
  std::set<std::int64_t> taken_transcriptions;
  std::set<std::int64_t> taken_recordings;
  for (const auto& row : media->rows) {
    // The primary read by media_rows can match only the first row, where it was inserted; the
    // other rows read their transcription from the database.
    auto transcription = media->primary && media->primary->id == row.transcription_id
                             ? Result<std::optional<db::transcription::Model>>(std::move(media->primary))
                             : rows::transcription(conn, row.transcription_id);
    // Moving out of an optional leaves it engaged around a moved-from model. The reset keeps later
    // rows from comparing with that leftover or taking it.
    media->primary.reset();
    if (!transcription) return database(std::move(transcription).error());
    // The insert runs last, so an id counts as taken only when its transcription exists and
    // belongs to the account. A repeated id makes the insert return false, and the row is skipped.
    if (!*transcription || (*transcription)->owner_key != scope ||
        !taken_transcriptions.insert(row.transcription_id).second) {
      continue;
    }
    const auto& t = **transcription;
    auto t_link = links.ensure_entity_link(conn, scope, "transcription", t.id);
    if (!t_link) return database(std::move(t_link).error());
    // Set only for a transcription that really goes into the document; otherwise
    // primary_transcription_sync_id has to look for a link.
    if (t.id == note.transcription_id) out.primary_sync_id = t_link->object_id;
    out.transcriptions.push_back({t_link->object_id, t.text, t.language, t.provider, t.confidence,
                                  parse_optional_json(t.word_timestamps), t.created_at});

    auto recording = rows::recording(conn, row.recording_id);
    if (!recording) return database(std::move(recording).error());
    // Skips only the recording, as the transcription is already in the list. If rows pair
    // transcription 3 and then 5 with recording 7, both transcriptions are sent, but recording 7
    // goes once and names transcription 3.
    if (!*recording || (*recording)->owner_key != scope || !taken_recordings.insert(row.recording_id).second) {
      continue;
    }
    auto r_link = links.ensure_entity_link(conn, scope, "recording", (*recording)->id);
    if (!r_link) return database(std::move(r_link).error());
    auto document = recording_document(**recording, r_link->object_id, t_link->object_id);
    if (!document) return std::move(document).error();
    out.recordings.push_back(std::move(*document));
  }
  // Row order can vary, not least through the row put in front. Without the sort, the same media
  // in another order would give a different text.
  auto by_sync_id = [](const auto& a, const auto& b) { return a.sync_id < b.sync_id; };
  std::sort(out.transcriptions.begin(), out.transcriptions.end(), by_sync_id);
  std::sort(out.recordings.begin(), out.recordings.end(), by_sync_id);
  return out;
}

// The object id of the note's primary transcription: the one its media took, or else the link the
// transcription has anyway (another owner's transcription may still be linked).
DomainResult<std::optional<std::string>> primary_transcription_sync_id(db::Connection& conn,
                                                                       const db::note::Model& note,
                                                                       std::string_view scope, NoteMedia& media) {
  // Moves the id out of `media`, so this can be asked only once per NoteMedia.
  if (media.primary_sync_id) return std::move(media.primary_sync_id);
  // Finds and never creates: a transcription the document does not carry gets no new link just for
  // being named. Without a link, the note is composed with no primary.
  auto primary = db::LocalSyncRepository().find_link_by_local_id(conn, scope, "transcription", note.transcription_id);
  if (!primary) return database(std::move(primary).error());
  if (!*primary) return std::optional<std::string>();
  return std::optional<std::string>(std::move((*primary)->object_id));
}

}  // namespace

// `link` must be the note's own link, as its object id becomes the document's id. The first
// failing part ends the composition, but links already created stay on the caller's connection.
DomainResult<ComposedDocument> compose_note(db::Connection& conn, const db::note::Model& note,
                                            const db::sync_entity_link::Model& link, std::string_view account_scope) {
  auto project_sync_id = composed_reference(conn, account_scope, Reference::NoteProject, note.id, note.project_id);
  if (!project_sync_id) return std::move(project_sync_id).error();
  auto tags = rows::note_tag_names(conn, note.id);
  if (!tags) return database(std::move(tags).error());
  auto media = note_media(conn, note, account_scope);
  if (!media) return std::move(media).error();
  auto primary_sync_id = primary_transcription_sync_id(conn, note, account_scope, *media);
  if (!primary_sync_id) return std::move(primary_sync_id).error();
  // Checked only after the parts are gathered, so a deleted note still gets links for its media
  // and still fails when one of them does. Of the note itself, only its two times are passed on.
  if (note.deleted_at) return soft_deleted(link, SyncObjectKind::Note, note.updated_at, *note.deleted_at);
  // Filled by position, so the order must follow NoteDocument's fields. The moves empty the
  // gathered parts, which must not be read after this.
  const NoteDocument document{link.object_id,
                              note.title,
                              note.summary,
                              std::string(db::enum_text(note.note_type)),
                              parse_optional_json(note.metadata),
                              std::move(*project_sync_id),
                              note.meeting_template,
                              note.content_revision,
                              note.created_at,
                              note.updated_at,
                              std::nullopt,
                              std::move(*primary_sync_id),
                              std::move(*tags),
                              std::move(media->transcriptions),
                              std::move(media->recordings)};
  // Passes the note's own update time, not the current time, so composing an unchanged note again
  // gives the same input.
  return written_document(link, SyncObjectKind::Note, json::to_text(document), note.updated_at);
}

}  // namespace orlix::sync::domain
