/*
 * Looks up the notes that list a recording now on another asset, composes each one afresh and
 * compares the digest with the one its link last synced. The first match answers true, and a
 * failed query or composition ends the search with that error.
 */
#include "sync/domain/replaced_asset_references.h"

#include <string>
#include <utility>

#include "orlix/db/bound_query.h"
#include "orlix/db/repository/sync_local.h"
#include "sync/domain/document_composers.h"
#include "sync/domain/domain_failures.h"

namespace orlix::sync::domain {
namespace {

// The notes whose documents list the recording while it refers to another asset: through their recording
// rows, or through the primary transcription's recording.
constexpr std::string_view kNotesOfMovedRecording =
    "SELECT nr.note_id AS id FROM note_recordings nr JOIN recordings r ON r.id = nr.recording_id "
    "WHERE r.id = ? AND r.owner_key = ? AND r.remote_asset_id IS NOT NULL AND r.remote_asset_id <> ? "
    "UNION SELECT n.id FROM notes n JOIN transcriptions t ON t.id = n.transcription_id "
    "JOIN recordings r ON r.id = t.recording_id "
    "WHERE r.id = ? AND r.owner_key = ? AND r.remote_asset_id IS NOT NULL AND r.remote_asset_id <> ? "
    "ORDER BY id";

}  // namespace

DomainResult<bool> new_asset_acknowledged(db::Connection& conn, std::string_view scope, std::int64_t user_id,
                                          std::int64_t recording_id, std::string_view replaced_asset_id,
                                          const time::Clock& clock) {
  const db::SqlValue recording(recording_id);
  const db::SqlValue owner{std::string(scope)};
  const db::SqlValue replaced{std::string(replaced_asset_id)};
  // Each half of the UNION has its own three placeholders, so the three values are bound twice, in
  // order. UNION also drops duplicates: a note that reaches the recording both ways is composed
  // once.
  auto notes = db::query_rows(conn, kNotesOfMovedRecording, {recording, owner, replaced, recording, owner, replaced});
  if (!notes) return database(std::move(notes).error());
  const db::LocalSyncRepository links(clock);
  for (const db::Row& row : *notes) {
    const db::SqlValue* id = row.find("id");
    if (id == nullptr || id->storage_class() != db::StorageClass::Integer) continue;
    auto link = links.find_link_by_local_id(conn, scope, "note", id->as_integer());
    if (!link) return database(std::move(link).error());
    // Without a link or a synced digest there is nothing to compare against, so the note proves
    // nothing and the next one is tried.
    if (!*link || !(*link)->synced_plaintext_sha256) continue;
    auto composed = compose_document(conn, **link, scope, user_id, clock);
    if (!composed) return std::move(composed).error();
    // After a move from asset A to B, a digest synced with A differs from the one composed with B,
    // so the note counts only once its link records the new document.
    if (!composed->deleted && composed->digest == *(*link)->synced_plaintext_sha256) return true;
  }
  return false;
}

}  // namespace orlix::sync::domain
