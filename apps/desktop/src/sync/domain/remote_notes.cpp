/*
 * Writes a received note into the local database. apply_remote_note settles revision, link kind
 * and deletion first, then applies the media, because the note row needs the local id of its
 * primary transcription. The note follows, and after it the associations, tags and link, which
 * need the note's id. Recordings and transcriptions are found through links of their own, so one
 * received before is updated in place. Work stops at the first failure with earlier writes already
 * made, so the caller has to roll back. adopt_remote_assets stands apart and changes only the
 * asset columns of recordings already here.
 */
#include "sync/domain/remote_notes.h"

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <utility>
#include <vector>

#include "orlix/core/white_space.h"
#include "orlix/db/bound_query.h"
#include "orlix/db/entities/note_recording.h"
#include "orlix/db/repository/tags.h"
#include "orlix/json/convert.h"
#include "orlix/sync/document_checks.h"
#include "sync/domain/composition_rows.h"
#include "sync/domain/domain_failures.h"
#include "sync/domain/note_type.h"
#include "sync/domain/received_values.h"
#include "sync/domain/row_writes.h"
#include "sync/domain/unresolved_references.h"

namespace orlix::sync::domain {
namespace {

// A note document lists its tags by name alone, so get_or_create is handed this colour with each
// name.
constexpr std::string_view kReceivedTagColor = "#737373";

// One transcription as applied, in document order, with the recording applied for it.
struct AppliedPair {
  // Compared with the document's primary id to find the transcription the note row points to.
  std::string transcription_sync_id;
  std::int64_t recording_id = 0;
  std::int64_t transcription_id = 0;
  // Taken from the transcription, not the recording, and written into the note-recording
  // association.
  time::Timestamp created_at;
};

// Where a recording that exists here stands: its own audio wins over the received state.
std::string existing_asset_state(const db::recording::Model& stored, const RecordingDocument& doc) {
  // The file is tested before anything the document says. For an undeleted recording with an asset
  // id, audio on disk gives "local_and_remote", and a missing file falls through to
  // "remote_encrypted".
  if (audio_file_present(stored.file_path)) return doc.remote_asset_id ? "local_and_remote" : "local_only";
  return received_asset_state(doc);
}

// Steps of one recording; returns its local id.
DomainResult<std::int64_t> apply_recording(db::Connection& conn, const RecordingDocument& doc,
                                           std::string_view scope, std::int64_t revision) {
  if (!is_uuid_text(doc.sync_id)) return invalid();
  std::optional<std::string> manifest_text;
  if (doc.asset_manifest) {
    // An empty remote_asset_id compares unequal to any asset id, so a manifest without one is
    // refused as well as a manifest of another asset. The reverse, an asset id without a manifest,
    // is accepted and leaves the manifest column null.
    if (!doc.asset_manifest->validate() || doc.remote_asset_id != doc.asset_manifest->asset_id) return invalid();
    manifest_text = json::to_text(*doc.asset_manifest);
  }
  auto link = find_link_for_object(conn, scope, doc.sync_id, "recording");
  if (!link) return std::move(link).error();
  std::optional<db::recording::Model> stored;
  // A link may outlive its row. In that case `stored` stays empty, the recording is inserted
  // again, and the old link is recorded with the new local id.
  if (*link) {
    auto read = rows::recording(conn, (*link)->local_id);
    if (!read) return database(std::move(read).error());
    stored = std::move(*read);
  }
  db::recording::Model row;
  if (stored) {
    // Starting from the stored row keeps its id, file_path and synced_at, none of which is set
    // further down. A row built afresh here would lose the path to the audio on this device.
    row = *stored;
    row.sync_asset_state = existing_asset_state(*stored, doc);
  } else {
    row.file_path = "";
    row.synced_at = time::system_clock().now();
    row.sync_asset_state = received_asset_state(doc);
  }
  // Out-of-range numbers are pulled into range instead of refusing the note: a duration of -5
  // becomes 0, a sample rate of 0 becomes 1 while 48000 stays, and 64 channels become 32.
  row.duration_ms = std::max<std::int64_t>(doc.duration_ms, 0);
  row.sample_rate = doc.sample_rate >= 2 ? doc.sample_rate : 1;
  row.channels = std::clamp(doc.channels, 1, 32);
  row.file_size_bytes = std::max<std::int64_t>(doc.file_size_bytes, 0);
  row.owner_key = std::string(scope);
  row.created_at = doc.created_at;
  row.updated_at = doc.updated_at;
  row.deleted_at = doc.deleted_at;
  row.remote_asset_id = doc.remote_asset_id;
  row.remote_asset_manifest_json = std::move(manifest_text);
  auto written = write_row(conn, db::recording::kMapping, row, stored ? RowWrite::Update : RowWrite::Insert);
  if (!written) return database(std::move(written).error());
  // A recording has no header of its own, so its link takes the note's revision, but the digest is
  // computed from the recording's part of the document alone.
  if (auto linked = record_synced_link(conn, *link, scope, "recording", *written, doc.sync_id, revision,
                                       record_digest(doc));
      !linked) {
    return std::move(linked).error();
  }
  return *written;
}

// Steps of one transcription with the id of its recording; returns its local id.
DomainResult<std::int64_t> apply_transcription(db::Connection& conn, const TranscriptionDocument& doc,
                                               std::int64_t recording_id, std::string_view scope,
                                               std::int64_t revision) {
  if (!is_uuid_text(doc.sync_id)) return invalid();
  auto link = find_link_for_object(conn, scope, doc.sync_id, "transcription");
  if (!link) return std::move(link).error();
  std::optional<db::transcription::Model> stored;
  if (*link) {
    auto read = rows::transcription(conn, (*link)->local_id);
    if (!read) return database(std::move(read).error());
    stored = std::move(*read);
  }
  db::transcription::Model row;
  if (stored) {
    row = *stored;  // an existing transcription keeps its recording
  } else {
    // Set for a new row only. The recording was applied just before, so its id exists by now.
    row.recording_id = recording_id;
  }
  row.text = doc.text;
  row.language = doc.language;
  row.provider = doc.provider;
  row.confidence = doc.confidence;
  row.word_timestamps = json_column_text(doc.word_timestamps);
  row.owner_key = std::string(scope);
  row.created_at = doc.created_at;
  auto written = write_row(conn, db::transcription::kMapping, row, stored ? RowWrite::Update : RowWrite::Insert);
  if (!written) return database(std::move(written).error());
  if (auto linked = record_synced_link(conn, *link, scope, "transcription", *written, doc.sync_id, revision,
                                       record_digest(doc));
      !linked) {
    return std::move(linked).error();
  }
  return *written;
}

// Applies the media in pairs, each recording before its transcription because a new transcription
// row stores the recording's id. The pairs come back in document order. A transcription without a
// recording ends the call even when earlier pairs are already written.
DomainResult<std::vector<AppliedPair>> apply_media(db::Connection& conn, const NoteDocument& doc,
                                                   std::string_view scope, std::int64_t revision) {
  std::vector<AppliedPair> pairs;
  for (const TranscriptionDocument& t : doc.transcriptions) {
    auto recording = std::find_if(doc.recordings.begin(), doc.recordings.end(),
                                  [&](const RecordingDocument& r) { return r.transcription_sync_id == t.sync_id; });
    if (recording == doc.recordings.end()) return invalid();
    auto recording_id = apply_recording(conn, *recording, scope, revision);
    if (!recording_id) return std::move(recording_id).error();
    auto transcription_id = apply_transcription(conn, t, *recording_id, scope, revision);
    if (!transcription_id) return std::move(transcription_id).error();
    pairs.push_back({t.sync_id, *recording_id, *transcription_id, t.created_at});
  }
  return pairs;
}

// Gives the local id for the note's transcription_id: the named primary, or the first
// transcription when none is named. With transcriptions A and B and no primary it returns A's id;
// a primary of C is refused.
DomainResult<std::int64_t> primary_transcription_id(const NoteDocument& doc, const std::vector<AppliedPair>& pairs) {
  // Has to come before front(), which is evaluated even when a primary is named, as it is an
  // argument of value_or.
  if (doc.transcriptions.empty()) return invalid();
  const std::string& primary = doc.primary_transcription_sync_id.value_or(doc.transcriptions.front().sync_id);
  for (const AppliedPair& pair : pairs) {
    if (pair.transcription_sync_id == primary) return pair.transcription_id;
  }
  return invalid();
}

// The tag names as every device stores them (db::tags::stored_tag_name), empty ones dropped, sorted by bytes,
// each once.
std::vector<std::string> normalized_tags(const std::vector<std::string>& tags) {
  std::vector<std::string> names;
  for (const std::string& tag : tags) {
    const std::string_view name = db::tags::stored_tag_name(tag);
    if (!name.empty()) names.emplace_back(name);
  }
  // std::unique drops only neighbouring duplicates, so the names must be sorted first. Comparing
  // the stored form also merges names that differ only before trimming: " work", "home" and "work"
  // end as "home" and "work".
  std::sort(names.begin(), names.end());
  names.erase(std::unique(names.begin(), names.end()), names.end());
  return names;
}

// Makes the associations and tags match the document by deleting all of the note's rows and
// inserting them again, so whatever the document no longer lists disappears. Only the joining rows
// go; recordings, transcriptions and tags keep their own rows.
DomainResult<void> replace_note_links(db::Connection& conn, std::int64_t note_id, const std::vector<AppliedPair>& pairs,
                                      const std::vector<std::string>& tags) {
  if (auto cleared = db::execute_bound(conn, "DELETE FROM note_recordings WHERE note_id = ?", {db::SqlValue(note_id)});
      !cleared) {
    return database(std::move(cleared).error());
  }
  for (const AppliedPair& pair : pairs) {
    const db::note_recording::Model row{0, note_id, pair.recording_id, pair.transcription_id, pair.created_at};
    if (auto inserted = write_row(conn, db::note_recording::kMapping, row, RowWrite::Insert); !inserted) {
      return database(std::move(inserted).error());
    }
  }
  if (auto cleared = db::execute_bound(conn, "DELETE FROM note_tags WHERE note_id = ?", {db::SqlValue(note_id)});
      !cleared) {
    return database(std::move(cleared).error());
  }
  const db::TagRepository tag_repository;
  for (const std::string& name : normalized_tags(tags)) {
    auto tag = tag_repository.get_or_create(conn, name, kReceivedTagColor);
    if (!tag) return database(std::move(tag).error());
    if (Status attached = tag_repository.attach_to_note(conn, note_id, tag->id); !attached) {
      return database(std::move(attached).error());
    }
  }
  return {};
}

// Marks the linked note as deleted by rewriting the stored row with two new times; its other
// columns keep their values. A row that is already gone counts as success, so the caller still
// records the deletion on the link.
DomainResult<void> soft_delete_note(db::Connection& conn, const db::sync_entity_link::Model& link,
                                    const SyncHeader& header) {
  auto stored = rows::note(conn, link.local_id);
  if (!stored) return database(std::move(stored).error());
  if (!*stored) return {};
  db::note::Model note = std::move(**stored);
  note.updated_at = header.modified_at;
  note.deleted_at = header.modified_at;
  if (auto written = write_row(conn, db::note::kMapping, note, RowWrite::Update); !written) {
    return database(std::move(written).error());
  }
  return {};
}

}  // namespace

bool audio_file_present(const std::string& path) {
  // A received recording starts with an empty path, so it ends here without touching the file
  // system.
  if (text::trim_white_space(path).empty() || path.find('\0') != std::string::npos) return false;
  std::error_code ec;
  // The overload with an error code reports a failure, such as a directory that may not be read,
  // through `ec` instead of throwing.
  return std::filesystem::exists(std::filesystem::path(path), ec) && !ec;
}

DomainResult<void> adopt_remote_assets(db::Connection& conn, std::string_view scope, const NoteDocument& doc) {
  for (const RecordingDocument& recording : doc.recordings) {
    // An unusable asset is passed over here, whereas apply_recording refuses the document for a
    // bad manifest. One such recording does not keep the others from being adopted.
    if (!recording.remote_asset_id || !recording.asset_manifest || recording.deleted_at ||
        !recording.asset_manifest->validate() || recording.asset_manifest->asset_id != *recording.remote_asset_id) {
      continue;
    }
    auto link = find_link_for_object(conn, scope, recording.sync_id, "recording");
    if (!link) return std::move(link).error();
    if (!*link) continue;
    auto stored = rows::recording(conn, (*link)->local_id);
    if (!stored) return database(std::move(stored).error());
    // An asset id already stored is never replaced, and a row belonging to another scope is left
    // alone even when the link leads to it.
    if (!*stored || (*stored)->owner_key != scope || (*stored)->remote_asset_id || (*stored)->deleted_at) continue;
    const bool here = audio_file_present((*stored)->file_path);
    if (auto taken = db::execute_bound(conn,
                                       "UPDATE recordings SET remote_asset_id = ?, remote_asset_manifest_json = ?, "
                                       "sync_asset_state = ? WHERE id = ?",
                                       {db::SqlValue(*recording.remote_asset_id),
                                        db::SqlValue(json::to_text(*recording.asset_manifest)),
                                        db::SqlValue(here ? "local_and_remote" : "remote_encrypted"),
                                        db::SqlValue((*stored)->id)});
        !taken) {
      return database(std::move(taken).error());
    }
  }
  return {};
}

std::string received_asset_state(const RecordingDocument& recording) {
  // Deletion is decided first, so a deleted recording reads "deleted" even when it still names a
  // remote asset.
  if (recording.deleted_at || recording.asset_state == RecordingAssetState::Deleted) return "deleted";
  return recording.remote_asset_id ? "remote_encrypted" : "on_other_device";
}

DomainResult<void> apply_remote_note(const std::optional<NoteDocument>& doc,
                                     const std::optional<db::sync_entity_link::Model>& link, db::Connection& conn,
                                     std::string_view scope, const SyncHeader& header,
                                     std::string_view plaintext_digest) {
  auto revision = signed_revision(header);
  if (!revision) return std::move(revision).error();
  // Checked before local_id is used: an id from a link of another kind would pick an unrelated row
  // of the notes table.
  if (auto kind = require_link_kind(link, "note"); !kind) return kind;
  if (header.deleted) {
    // A deletion of a note that was never linked here has nothing to mark, so it succeeds without
    // writing a link.
    if (!link) return {};
    if (auto deleted = soft_delete_note(conn, *link, header); !deleted) return deleted;
    return record_synced_link(conn, link, scope, "note", link->local_id, header.object_id, *revision,
                              plaintext_digest);
  }
  if (!doc) return invalid();
  auto project_id = resolve_local_id(conn, scope, "project", doc->project_sync_id);
  if (!project_id) return std::move(project_id).error();
  auto pairs = apply_media(conn, *doc, scope, *revision);
  if (!pairs) return std::move(pairs).error();
  auto primary = primary_transcription_id(*doc, *pairs);
  if (!primary) return std::move(primary).error();

  // Only the id is taken over from a stored note. The columns are filled from the document and the
  // arguments below, so a new column not set here would fall back to its model default on every
  // update.
  db::note::Model note;
  RowWrite how = RowWrite::Insert;
  if (link) {
    auto stored = rows::note(conn, link->local_id);
    if (!stored) return database(std::move(stored).error());
    if (*stored) {
      note.id = (*stored)->id;
      how = RowWrite::Update;
    }
  }
  // An unknown type is found after the media were written, so refusing it relies on the caller's
  // rollback to remove those rows.
  auto note_type = parse_note_type(doc->note_type);
  if (!note_type) return std::move(note_type).error();
  note.transcription_id = *primary;
  note.title = doc->title;
  note.summary = doc->summary;
  // On an update this clears the stored embedding, which was made for the content being replaced.
  note.embedding = std::nullopt;
  note.processing_status = db::ProcessingStatus::Completed;
  note.processing_error = std::nullopt;
  note.note_type = *note_type;
  note.metadata = json_column_text(doc->metadata);
  note.project_id = *project_id;
  note.meeting_template = doc->meeting_template;
  note.owner_key = std::string(scope);
  note.content_revision = doc->content_revision;
  note.created_at = doc->created_at;
  note.updated_at = doc->updated_at;
  note.deleted_at = doc->deleted_at;
  auto note_id = write_row(conn, db::note::kMapping, note, how);
  if (!note_id) return database(std::move(note_id).error());
  if (auto replaced = replace_note_links(conn, *note_id, *pairs, doc->tags); !replaced) return replaced;
  // The sync id is passed on only while the project has no local id. If the document names project
  // P and P is not here, project_id is null and P is handed over; once P resolves, or when no
  // project is named, nullopt goes instead.
  if (auto kept = keep_reference(conn, scope, Reference::NoteProject, *note_id,
                                 *project_id ? std::nullopt : doc->project_sync_id);
      !kept) {
    return kept;
  }
  return record_synced_link(conn, link, scope, "note", *note_id, header.object_id, *revision, plaintext_digest);
}

}  // namespace orlix::sync::domain
