/*
 * Separates changes this device makes to a note's recording assets from edits of the user's, by
 * comparing document digests with those kept in the note's sync link. One pair of functions
 * brackets a change: the first collects links whose digest still matches what the note composes
 * to, the second composes the same notes again and records the new digest. The other pair brackets
 * a received revision: the first works out which local assets are the sole unsent difference, the
 * second writes them back once the revision has been applied. The two halves share no state but
 * the vector the caller carries from one to the other.
 */
#include "sync/domain/own_asset_changes.h"

#include <algorithm>
#include <utility>

#include "orlix/db/bound_query.h"
#include "orlix/db/repository/sync_local.h"
#include "orlix/db/stored_date_time.h"
#include "orlix/json/convert.h"
#include "orlix/sync/note_document.h"
#include "sync/domain/document_composers.h"
#include "sync/domain/domain_failures.h"
#include "sync/domain/entity_links.h"
#include "sync/domain/remote_notes.h"

namespace orlix::sync::domain {
namespace {

// The notes whose documents list a recording with a remote asset: through their recording rows, or through
// the primary transcription's recording, which a note's document lists as well.
constexpr std::string_view kNotesWithRemoteAssets =
    "SELECT nr.note_id AS id FROM note_recordings nr JOIN recordings r ON r.id = nr.recording_id "
    "WHERE r.owner_key = ? AND r.remote_asset_id IS NOT NULL "
    "UNION SELECT n.id FROM notes n JOIN transcriptions t ON t.id = n.transcription_id "
    "JOIN recordings r ON r.id = t.recording_id WHERE r.owner_key = ? AND r.remote_asset_id IS NOT NULL "
    "ORDER BY id";

// Manifests are compared by their JSON text, and a missing one counts as the empty string, which
// no manifest's JSON equals. Asset state and time of change are left out on purpose: they may
// differ while both sides refer to the same asset.
bool same_asset(const RecordingDocument& a, const RecordingDocument& b) {
  return a.remote_asset_id == b.remote_asset_id &&
         (a.asset_manifest ? json::to_text(*a.asset_manifest) : "") ==
             (b.asset_manifest ? json::to_text(*b.asset_manifest) : "");
}

}  // namespace

DomainResult<std::vector<db::sync_entity_link::Model>> notes_held_with_remote_assets(db::Connection& conn,
                                                                                   std::string_view scope,
                                                                                   std::int64_t user_id,
                                                                                   const time::Clock& clock) {
  // The scope is bound twice, once for each half of the UNION, which also drops duplicates, so a
  // note reached both ways is composed once.
  auto ids = db::query_rows(conn, kNotesWithRemoteAssets,
                            {db::SqlValue(std::string(scope)), db::SqlValue(std::string(scope))});
  if (!ids) return database(std::move(ids).error());
  const db::LocalSyncRepository links(clock);
  std::vector<db::sync_entity_link::Model> held;
  for (const db::Row& row : *ids) {
    const db::SqlValue* id = row.find("id");
    if (id == nullptr || id->storage_class() != db::StorageClass::Integer) continue;
    auto link = links.find_link_by_local_id(conn, scope, "note", id->as_integer());
    if (!link) return database(std::move(link).error());
    // Differing revisions mean something is still unsent, and without a recorded digest there is
    // nothing to compare with; such notes stay the user's change.
    if (!*link || !(*link)->last_plaintext_sha256 || (*link)->local_revision != (*link)->last_synced_revision) {
      continue;
    }
    // Equal revisions do not rule out an edit that has no revision yet. Composing the note now
    // shows it, as its digest then differs from the recorded one.
    auto composed = compose_document(conn, **link, scope, user_id, clock);
    if (!composed) return std::move(composed).error();
    if (composed->digest == *(*link)->last_plaintext_sha256) held.push_back(std::move(**link));
  }
  return held;
}

DomainResult<void> record_own_asset_change(db::Connection& conn, std::string_view scope, std::int64_t user_id,
                                           const std::vector<db::sync_entity_link::Model>& held,
                                           const time::Clock& clock) {
  const db::LocalSyncRepository links(clock);
  for (const db::sync_entity_link::Model& link : held) {
    // The link is the copy read before the change, while the document is composed from the rows
    // after it, so the two must not be taken at the same moment.
    auto composed = compose_document(conn, link, scope, user_id, clock);
    if (!composed) return std::move(composed).error();
    if (auto recorded = links.record_own_digest(conn, link, composed->digest); !recorded) {
      return database(std::move(recorded).error());
    }
  }
  return {};
}

// Puts the received asset fields into a copy of the local document and checks whether the copy
// hashes to the last synced digest. Example: recording A has an asset here and none in the
// received note; with A's asset taken out the text hashes to the synced digest, so A is the one
// upload. Had the title been edited too, the digest would differ and the result would be none.
DomainResult<std::optional<std::vector<OwnUpload>>> own_uploads_over(const ComposedDocument& local,
                                                                     const RemoteDocument& remote,
                                                                     const db::sync_entity_link::Model& link) {
  using None = std::optional<std::vector<OwnUpload>>;
  // Null when the received object is a deletion or of another kind than a note.
  const auto* received = std::get_if<NoteDocument>(&remote);
  if (received == nullptr || local.deleted || !link.synced_plaintext_sha256) return None();
  auto held = json::from_text<NoteDocument>(local.plaintext);
  // Equal counts, together with the lookup by sync id below, ensure that neither side has a
  // recording the other lacks, as long as sync ids do not repeat within a note.
  if (!held || held->recordings.size() != received->recordings.size()) return None();
  std::vector<OwnUpload> uploads;
  NoteDocument without_uploads = *held;
  for (RecordingDocument& recording : without_uploads.recordings) {
    auto other = std::find_if(received->recordings.begin(), received->recordings.end(),
                              [&](const RecordingDocument& r) { return r.sync_id == recording.sync_id; });
    if (other == received->recordings.end()) return None();
    if (!same_asset(recording, *other)) {
      // A differing asset without both id and manifest here is no upload: the local side has
      // dropped or never completed it, so there is nothing to send again.
      if (!recording.remote_asset_id || !recording.asset_manifest) return None();
      uploads.push_back({recording.sync_id, *recording.remote_asset_id, *recording.asset_manifest,
                         recording.updated_at});
    }
    // Taken over even when the assets agree, since state and time of change are part of the hashed
    // text and may differ by themselves.
    recording.asset_state = other->asset_state;
    recording.remote_asset_id = other->remote_asset_id;
    recording.asset_manifest = other->asset_manifest;
    recording.updated_at = other->updated_at;
  }
  // Only the asset fields come from the received note. Its other news, such as a new title,
  // therefore cannot disturb this comparison with the content synced before.
  if (uploads.empty() || digest(json::to_text(without_uploads)) != *link.synced_plaintext_sha256) return None();
  return None(std::move(uploads));
}

DomainResult<void> restore_own_uploads(db::Connection& conn, std::string_view scope, std::int64_t note_id,
                                       const std::vector<OwnUpload>& uploads) {
  for (const OwnUpload& upload : uploads) {
    auto link = find_link_for_object(conn, scope, upload.recording_sync_id, "recording");
    if (!link) return std::move(link).error();
    // A recording that has no link after the received note was applied has no row to write to, so
    // its upload is dropped.
    if (!*link) continue;
    auto path = db::query_first_row(conn, "SELECT file_path FROM recordings WHERE id = ?",
                                    {db::SqlValue((*link)->local_id)});
    if (!path) return database(std::move(path).error());
    // A missing row, or a path that is NULL or not text, counts as no audio file here, and the
    // asset is then marked as remote only.
    const db::SqlValue* file = *path ? (**path).find("file_path") : nullptr;
    const bool here = file != nullptr && file->storage_class() == db::StorageClass::Text &&
                      audio_file_present(file->as_text());
    if (auto restored = db::execute_bound(conn,
                                          "UPDATE recordings SET remote_asset_id = ?, remote_asset_manifest_json = ?, "
                                          "sync_asset_state = ?, updated_at = ? WHERE id = ?",
                                          {db::SqlValue(upload.remote_asset_id),
                                           db::SqlValue(json::to_text(upload.manifest)),
                                           db::SqlValue(here ? "local_and_remote" : "remote_encrypted"),
                                           db::SqlValue(db::format_stored_date_time(upload.updated_at)),
                                           db::SqlValue((*link)->local_id)});
        !restored) {
      return database(std::move(restored).error());
    }
  }
  // Comes last, so that the note is marked only after the assets it is to send are back in their
  // rows.
  return mark_local_edit(conn, scope, "note", note_id);
}

}  // namespace orlix::sync::domain
