// The sync bookkeeping that composing and applying documents share: sync ids of referenced rows, the link an
// entity must have, revisions recorded from composed documents, the deletions of rows that vanished, and the
// link written after a received document was applied. All run on the caller's connection, one statement (or
// one repository transaction) at a time; a database failure is SyncDomainError::Database.
//   auto note_sync_id = domain::reference_sync_id(conn, scope, "note", task.note_id);
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>

#include "orlix/core/clock.h"
#include "orlix/core/expected.h"
#include "orlix/db/connection.h"
#include "orlix/db/entities/sync_entity_link.h"
#include "sync/domain/composed_document.h"
#include "sync/domain/sync_domain_error.h"

namespace orlix::sync::domain {

template <class T>
using DomainResult = Expected<T, SyncDomainError>;

// None without a local id; else the object id of the (scope, kind, id) link, created when missing. The row
// itself is not looked at.
DomainResult<std::optional<std::string>> reference_sync_id(db::Connection& conn, std::string_view account_scope,
                                                           std::string_view kind,
                                                           std::optional<std::int64_t> local_id);

// The existing link of (scope, kind, id); its absence is the database's not-found error "sync entity link".
DomainResult<db::sync_entity_link::Model> require_entity_link(db::Connection& conn, std::string_view account_scope,
                                                              std::string_view kind, std::int64_t local_id);

// The envelope of `document` at the revision its link was just given, as the push would store it; nothing
// when it cannot be sealed now.
using DocumentSealer = std::function<std::optional<std::string>(const ComposedDocument& document,
                                                                  const db::sync_entity_link::Model& link)>;

// Records the document's digest as the entity's latest (a new revision and an outbox row due at `clock`'s
// now when it differs); true when the revision changed. With `seal`, the new outbox row holds the sealed
// envelope, so that the push sends it without composing the document again.
DomainResult<bool> record_document_revision(db::Connection& conn, std::string_view account_scope,
                                            const ComposedDocument& document, std::int64_t local_id,
                                            const time::Clock& clock, const DocumentSealer& seal = {});

// For every (scope, kind) link whose local id is not in `existing`, records the deletion's digest; returns
// how many links got a new revision (a deletion already recorded counts once).
DomainResult<std::uint64_t> tombstone_missing_entities(db::Connection& conn, std::string_view account_scope,
                                                       std::string_view kind,
                                                       std::unordered_set<std::int64_t> existing,
                                                       const time::Clock& clock);

// The local id of the (scope, object id, kind) link; none without an object id or without such a link.
DomainResult<std::optional<std::int64_t>> local_id_for_object(db::Connection& conn, std::string_view account_scope,
                                                              const std::optional<std::string>& object_id,
                                                              std::string_view kind);

// A sync id named inside a received document as the local id of its row of `kind`: none without an id or when
// no link of that kind and scope knows it (a reference to an object not received yet).
inline DomainResult<std::optional<std::int64_t>> resolve_local_id(db::Connection& conn, std::string_view account_scope,
                                                                  std::string_view kind,
                                                                  const std::optional<std::string>& sync_id) {
  return local_id_for_object(conn, account_scope, sync_id, kind);
}

// The (scope, object id) link, or none; a link of another kind is InvalidRemoteObject.
DomainResult<std::optional<db::sync_entity_link::Model>> find_link_for_object(db::Connection& conn,
                                                                              std::string_view account_scope,
                                                                              std::string_view object_id,
                                                                              std::string_view expected_kind);

// After a received document was applied, on the caller's transaction: the link now holds `revision` as both
// revisions and `digest`, the object's outbox rows are gone and the entity is out of the dirty journal.
DomainResult<void> record_synced_link(db::Connection& conn, const std::optional<db::sync_entity_link::Model>& existing,
                                      std::string_view account_scope, std::string_view kind, std::int64_t local_id,
                                      std::string_view object_id, std::int64_t revision, std::string_view digest);

// On the caller's transaction: the entity is marked in the dirty journal, so that what the local row holds
// beyond the received document goes out as an ordinary edit.
DomainResult<void> mark_local_edit(db::Connection& conn, std::string_view account_scope, std::string_view kind,
                                   std::int64_t local_id);

}  // namespace orlix::sync::domain
