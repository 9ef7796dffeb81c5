// Conflicts found while a received page is applied: the object changed on this device as well, and the two
// versions differ. The decision compares digests only; the record keeps both documents as text for the user.
//   if (is_conflict(local, remote_digest, link))
//     return record_conflict(conn, scope, header, link, local.plaintext, remote_plaintext);
// Runs on the sync run's thread; inside the caller's transaction a record is a savepoint of it.
#pragma once

#include <string_view>

#include "orlix/db/connection.h"
#include "orlix/db/entities/sync_entity_link.h"
#include "orlix/sync/protocol.h"
#include "sync/domain/composed_document.h"
#include "sync/domain/entity_links.h"

namespace orlix::sync::domain {

// True when the local document differs from the remote one and the local side holds something unsynced: the
// link's digest is absent or differs from the local one, or its local revision is above its synced revision.
bool is_conflict(const ComposedDocument& local, std::string_view remote_digest,
                 const db::sync_entity_link::Model& link);

// True when the local change already builds on the received revision, so that it is no conflict and goes out
// over it: the remote document repeats what this device last synced (a key rotation seals every object again
// unchanged), or the revision is this device's own, above what it has seen acknowledged and not above its
// local revision (it sent it and lost the reply). Only asked once is_conflict holds.
bool builds_on_remote(const SyncHeader& header, std::string_view remote_digest,
                      const db::sync_entity_link::Model& link, std::string_view own_device_id);

// Records the open conflict of the header's object in one transaction (LocalSyncRepository::
// record_open_conflict): the documents as text (invalid UTF-8 replaced by U+FFFD), the header as compact JSON,
// and the local revision `link` had when the decision was made; the object's outbox rows are withdrawn. A
// link gone or moved meanwhile is a Database failure and leaves nothing written.
DomainResult<void> record_conflict(db::Connection& conn, std::string_view account_scope, const SyncHeader& header,
                                   const db::sync_entity_link::Model& link, std::string_view local_plaintext,
                                   std::string_view remote_plaintext);

// The open conflict of a received object that has no local row: local revision 0 and a blank local document,
// which the conflict shows as absent. A link made meanwhile is a Database failure and leaves nothing written.
DomainResult<void> record_conflict_without_local(db::Connection& conn, std::string_view account_scope,
                                                 const SyncHeader& header, std::string_view remote_plaintext);

}  // namespace orlix::sync::domain
