#include "sync/domain/own_asset_changes.h"

#include <utility>

#include "orlix/db/bound_query.h"
#include "orlix/db/repository/sync_local.h"
#include "sync/domain/document_composers.h"
#include "sync/domain/domain_failures.h"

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

}  // namespace

DomainResult<std::vector<db::sync_entity_link::Model>> notes_held_with_remote_assets(db::Connection& conn,
                                                                                   std::string_view scope,
                                                                                   std::int64_t user_id,
                                                                                   const time::Clock& clock) {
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
    if (!*link || !(*link)->last_plaintext_sha256 || (*link)->local_revision != (*link)->last_synced_revision) {
      continue;
    }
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
    auto composed = compose_document(conn, link, scope, user_id, clock);
    if (!composed) return std::move(composed).error();
    if (auto recorded = links.record_own_digest(conn, link, composed->digest); !recorded) {
      return database(std::move(recorded).error());
    }
  }
  return {};
}

}  // namespace orlix::sync::domain
