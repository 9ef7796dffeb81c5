/*
 * Ties local rows to the object ids and revisions sync knows them by, and turns the repository's
 * errors into SyncDomainError. On the way out, a row gets or finds its link and the digest of its
 * composed document is recorded against it; a vanished row goes down the same path with a fixed
 * deletion digest. On the way in, an object id is looked up to find the local row, and once the
 * document is applied the link is written and the journal entry dropped. No function here opens a
 * transaction, so what was written before a failure is the caller's to keep or roll back.
 */
#include "sync/domain/entity_links.h"

#include <utility>

#include "orlix/core/uuid.h"
#include "orlix/db/repository/sync_local.h"
#include "orlix/json/record.h"
#include "sync/domain/domain_failures.h"

namespace orlix::sync::domain {
namespace {

// Serves both as the query's limit and as the test for the last page in
// tombstone_missing_entities, so the two must stay the same number.
constexpr std::int64_t kLinkPageSize = 500;

}  // namespace

// This may write: a referenced row that has never been synced gets its link here, so a document
// can name an object before that object's own document is composed.
DomainResult<std::optional<std::string>> reference_sync_id(db::Connection& conn, std::string_view account_scope,
                                                           std::string_view kind,
                                                           std::optional<std::int64_t> local_id) {
  if (!local_id) return std::optional<std::string>();
  auto link = db::LocalSyncRepository().ensure_entity_link(conn, account_scope, kind, *local_id);
  if (!link) return database(std::move(link).error());
  return std::optional<std::string>(std::move(link->object_id));
}

DomainResult<db::sync_entity_link::Model> require_entity_link(db::Connection& conn, std::string_view account_scope,
                                                              std::string_view kind, std::int64_t local_id) {
  auto link = db::LocalSyncRepository().find_link_by_local_id(conn, account_scope, kind, local_id);
  if (!link) return database(std::move(link).error());
  // The lookup itself succeeded but found nothing. That is an error here because callers such as
  // the outbox scan create the links beforehand and cannot go on without one.
  if (!*link) return database(error::Error::database(error::DbError::record_not_found("sync entity link")));
  return std::move(**link);
}

DomainResult<bool> record_document_revision(db::Connection& conn, std::string_view account_scope,
                                            const ComposedDocument& document, std::int64_t local_id,
                                            const time::Clock& clock, const DocumentSealer& seal) {
  // Stays empty when no `seal` was given. Wrapping an empty std::function regardless would hand on
  // a sealer that looks usable and throws std::bad_function_call when called.
  db::EnvelopeSealer sealer;
  if (seal) {
    // Captures `document` and `seal` by reference, so it must not be called after this function
    // returns.
    sealer = [&](const db::sync_entity_link::Model& link) -> std::optional<db::PreparedEnvelope> {
      auto envelope = seal(document, link);
      if (!envelope) return std::nullopt;
      // The id is new at each sealing, so sealing the same document twice gives two envelopes with
      // different ids.
      return db::PreparedEnvelope{uuid::new_v7(), std::move(*envelope)};
    };
  }
  auto recorded = db::LocalSyncRepository(clock).record_local_revision(
      conn, account_scope, json::enum_name(document.kind), local_id, document.digest, sealer);
  if (!recorded) return database(std::move(recorded).error());
  return recorded->changed;
}

// `existing` must be the complete list of the kind's living ids: a linked id left out of it is
// recorded as deleted, and an empty set deletes the whole kind. A failure midway returns the error
// without the count, while the deletions recorded so far stay on the connection.
DomainResult<std::uint64_t> tombstone_missing_entities(db::Connection& conn, std::string_view account_scope,
                                                       std::string_view kind,
                                                       std::unordered_set<std::int64_t> existing,
                                                       const time::Clock& clock) {
  const db::LocalSyncRepository repository(clock);
  // The same digest for every vanished row, so a later sweep finds it already recorded and does
  // not count the row again.
  const std::string deleted_digest = digest({});
  std::uint64_t raised = 0;
  // Page by page, so that an account's every link is never held at once; recording a deletion changes no row id.
  for (std::int64_t after_id = 0;;) {
    auto links = repository.list_links_of_kind(conn, account_scope, kind, after_id, kLinkPageSize);
    if (!links) return database(std::move(links).error());
    for (const auto& link : *links) {
      if (existing.contains(link.local_id)) continue;
      // No sealer is passed, so a deletion is recorded without a prepared envelope.
      auto recorded = repository.record_local_revision(conn, account_scope, kind, link.local_id, deleted_digest);
      if (!recorded) return database(std::move(recorded).error());
      if (recorded->changed) ++raised;
    }
    // A short page is the last. With 1200 links the pages hold 500, 500 and 200, and the third
    // returns; with exactly 500, a second, empty page is read and returns.
    if (links->size() < static_cast<std::size_t>(kLinkPageSize)) return raised;
    // Only a full page gets here, so back() has an element. The next page starts after this link's
    // row id, not its local id.
    after_id = links->back().id;
  }
}

// The kind is part of the lookup, so an object id linked under another kind comes back as none,
// whereas find_link_for_object reports that as an error.
DomainResult<std::optional<std::int64_t>> local_id_for_object(db::Connection& conn, std::string_view account_scope,
                                                              const std::optional<std::string>& object_id,
                                                              std::string_view kind) {
  if (!object_id) return std::optional<std::int64_t>();
  auto link = db::LocalSyncRepository().find_link_by_object_id_and_kind(conn, account_scope, *object_id, kind);
  if (!link) return database(std::move(link).error());
  if (!*link) return std::optional<std::int64_t>();
  return std::optional<std::int64_t>((*link)->local_id);
}

DomainResult<std::optional<db::sync_entity_link::Model>> find_link_for_object(db::Connection& conn,
                                                                              std::string_view account_scope,
                                                                              std::string_view object_id,
                                                                              std::string_view expected_kind) {
  auto link = db::LocalSyncRepository().find_link_by_object_id(conn, account_scope, object_id);
  if (!link) return database(std::move(link).error());
  // The lookup leaves the kind out so that a mismatch can be seen: an object expected as "note"
  // but linked as "task" is refused instead of passing for a new object.
  if (*link && (*link)->kind != expected_kind) return SyncDomainError(SyncDomainError::Kind::InvalidRemoteObject);
  return std::move(*link);
}

// Needs the caller's transaction: if forgetting the journal entry fails, the link has already been
// written and only a rollback takes it back.
DomainResult<void> record_synced_link(db::Connection& conn, const std::optional<db::sync_entity_link::Model>& existing,
                                      std::string_view account_scope, std::string_view kind, std::int64_t local_id,
                                      std::string_view object_id, std::int64_t revision, std::string_view digest) {
  const db::LocalSyncRepository repository;
  if (Status recorded =
          repository.record_synced_link_on(conn, existing, account_scope, kind, local_id, object_id, revision, digest);
      !recorded) {
    return database(std::move(recorded).error());
  }
  // The writes just made marked the entity in the journal; composing it would only give back what arrived.
  if (Status forgotten = repository.forget_dirty_entity_on(conn, account_scope, kind, local_id); !forgotten) {
    return database(std::move(forgotten).error());
  }
  return {};
}

// Must come after record_synced_link for the same entity, since that call removes the entity's
// journal entry and would wipe out this mark.
DomainResult<void> mark_local_edit(db::Connection& conn, std::string_view account_scope, std::string_view kind,
                                   std::int64_t local_id) {
  if (Status marked = db::LocalSyncRepository().mark_dirty_entity_on(conn, account_scope, kind, local_id); !marked) {
    return database(std::move(marked).error());
  }
  return {};
}

}  // namespace orlix::sync::domain
