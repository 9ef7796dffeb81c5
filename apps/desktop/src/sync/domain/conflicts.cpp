/*
 * Decides by digests and revisions whether a received object collides with local changes, and
 * stores the collision when it does. is_conflict and builds_on_remote are pure comparisons over
 * the link row, the second being meaningful only after the first said true. Both record functions
 * end in one private helper, which writes through LocalSyncRepository and differs only in whether
 * a local revision is passed.
 */
#include "sync/domain/conflicts.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "orlix/core/utf8.h"
#include "orlix/db/repository/sync_local.h"
#include "orlix/json/convert.h"
#include "sync/domain/received_values.h"

namespace orlix::sync::domain {

bool is_conflict(const ComposedDocument& local, std::string_view remote_digest,
                 const db::sync_entity_link::Model& link) {
  if (local.digest == remote_digest) return false;
  // Either sign is enough. With last synced revision 5 and local revision 6, the local side counts
  // as unsynced even if its digest equals the link's.
  const bool unsynced_content = !link.last_plaintext_sha256 || *link.last_plaintext_sha256 != local.digest;
  return unsynced_content || link.local_revision > link.last_synced_revision;
}

// With last synced revision 4 and local revision 6, this device's own revisions 5 and 6 pass,
// while 4 and 7 do not. Negative link revisions are raised to 0 before the cast, which would
// otherwise turn them into huge unsigned numbers.
bool builds_on_remote(const SyncHeader& header, std::string_view remote_digest,
                      const db::sync_entity_link::Model& link, std::string_view own_device_id) {
  if (link.synced_plaintext_sha256 && *link.synced_plaintext_sha256 == remote_digest) return true;
  // Envelopes carry the id of the device that sealed them; a revision of this device's that the link has not
  // seen acknowledged is one it queued itself, so the local document descends from it.
  return !own_device_id.empty() && header.device_id == own_device_id &&
         header.revision > static_cast<std::uint64_t>(std::max<std::int64_t>(link.last_synced_revision, 0)) &&
         header.revision <= static_cast<std::uint64_t>(std::max<std::int64_t>(link.local_revision, 0));
}

namespace {

DomainResult<void> record(db::Connection& conn, std::string_view account_scope, const SyncHeader& header,
                          std::optional<std::int64_t> local_revision, std::string_view local_plaintext,
                          std::string_view remote_plaintext) {
  // Converted first, so a revision that does not fit the signed column fails before anything is
  // written.
  auto revision = signed_revision(header);
  if (!revision) return std::move(revision).error();
  db::sync_conflict::Model conflict;
  conflict.account_scope = std::string(account_scope);
  conflict.object_id = header.object_id;
  conflict.kind = std::string(json::enum_name(header.kind));
  conflict.remote_revision = *revision;
  conflict.local_document_json = text::utf8::replace_invalid(local_plaintext);
  conflict.remote_document_json = text::utf8::replace_invalid(remote_plaintext);
  conflict.remote_header_json = json::to_text(header);
  if (Status recorded = db::LocalSyncRepository().record_open_conflict(conn, std::move(conflict), local_revision);
      !recorded) {
    return SyncDomainError::database(std::move(recorded).error());
  }
  return {};
}

}  // namespace

DomainResult<void> record_conflict(db::Connection& conn, std::string_view account_scope, const SyncHeader& header,
                                   const db::sync_entity_link::Model& link, std::string_view local_plaintext,
                                   std::string_view remote_plaintext) {
  return record(conn, account_scope, header, link.local_revision, local_plaintext, remote_plaintext);
}

DomainResult<void> record_conflict_without_local(db::Connection& conn, std::string_view account_scope,
                                                 const SyncHeader& header, std::string_view remote_plaintext) {
  // The missing revision, unlike a revision of 0, tells the repository that no link was there when
  // the decision was made.
  return record(conn, account_scope, header, std::nullopt, {}, remote_plaintext);
}

}  // namespace orlix::sync::domain
