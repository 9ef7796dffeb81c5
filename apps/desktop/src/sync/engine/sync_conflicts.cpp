/*
 * Lists, loads and resolves the open conflicts of one account. Loading composes the local document
 * and hands out its digest; taking the remote version requires that digest back and refuses if the
 * local side no longer matches it. resolve_conflict is the entry for a user's choice: under the
 * operation mutex it checks the session generation, reads the rotation record when the remote
 * version is wanted, and passes one connection to keep_local_version or take_remote_version. Both
 * write inside a transaction and commit last.
 */
#include "sync/engine/sync_conflicts.h"

#include <mutex>
#include <string>
#include <utility>
#include <variant>

#include "app/app_state.h"
#include "auth_store/auth_store.h"
#include "orlix/db/connection_pool.h"
#include "orlix/db/repository/sync_local.h"
#include "orlix/db/transaction.h"
#include "orlix/json/convert.h"
#include "orlix/sync/protocol.h"
#include "records/sync_conflict_listing.h"
#include "sync/domain/apply.h"
#include "sync/domain/decoding.h"
#include "sync/domain/document_composers.h"
#include "sync/domain/received_values.h"
#include "sync/domain/remote_notes.h"
#include "sync/engine/key_rotation.h"

namespace orlix::sync::engine {
namespace {

constexpr std::size_t kSnapshotDigestBytes = 64;
constexpr std::string_view kResolvedRemote = "resolved_remote";

ConflictFailure invalid() { return ConflictFailure::InvalidConflict; }

ConflictResult<SyncHeader> stored_header(const db::sync_conflict::Model& conflict) {
  auto header = json::from_text<SyncHeader>(conflict.remote_header_json);
  if (!header) return invalid();
  return std::move(*header);
}

// The conflict's link, of the conflict's kind; none for an object that never reached a local row (a received
// record the store refused); a link of another kind is InvalidConflict.
ConflictResult<std::optional<db::sync_entity_link::Model>> conflict_link(db::Connection& conn, std::string_view scope,
                                                                         const db::sync_conflict::Model& conflict) {
  auto link = db::LocalSyncRepository().find_link_by_object_id(conn, scope, conflict.object_id);
  if (!link || (*link && (*link)->kind != conflict.kind)) return invalid();
  return std::move(*link);
}

// The local side as the user sees it: the composed document (null for a local deletion) and its digest.
struct LocalSnapshot {
  std::optional<json::Value> document;
  std::string digest;
};

ConflictResult<LocalSnapshot> local_snapshot(db::Connection& conn, std::string_view scope, std::int64_t user_id,
                                             std::int64_t conflict_id, const time::Clock& clock) {
  // The conflict is looked up by its id among the account's open ones, so one resolved in the
  // meantime ends as InvalidConflict instead of being shown.
  auto conflict = db::LocalSyncRepository(clock).get_open_conflict(conn, scope, conflict_id);
  if (!conflict || !*conflict) return invalid();
  auto link = conflict_link(conn, scope, **conflict);
  if (!link) return link.error();
  if (!*link) return LocalSnapshot{std::nullopt, domain::digest({})};  // shown as the local deletion is
  auto composed = domain::compose_document(conn, std::move(**link), scope, user_id, clock);
  if (!composed) return invalid();
  // A local deletion still carries the composed digest, so the user's choice can later be checked
  // against it although there is no document to show.
  if (composed->deleted) return LocalSnapshot{std::nullopt, std::move(composed->digest)};
  auto document = json::parse_value(composed->plaintext);
  if (!document) return invalid();
  return LocalSnapshot{std::move(*document), std::move(composed->digest)};
}

// A deletion's stored document must be blank; any other document must be one JSON value.
ConflictResult<std::optional<json::Value>> remote_document(const db::sync_conflict::Model& conflict,
                                                           const SyncHeader& header) {
  auto parsed = records::parse_conflict_document(conflict.remote_document_json);
  // Equality is the bad case: a deletion with a document compares true with true, and a live
  // object with a blank document compares false with false. Only a document without the deletion
  // flag, or the flag without a document, passes.
  if (!parsed || parsed->has_value() == header.deleted) return invalid();
  return std::move(*parsed);
}

// The stored header must describe exactly this conflict's object and remote revision.
bool header_matches(const SyncHeader& header, const db::sync_conflict::Model& conflict) {
  // The revision may fail to convert, so it is tested before it is dereferenced at the end of the
  // chain.
  auto revision = domain::signed_revision(header);
  return revision && header.object_id == conflict.object_id && json::enum_name(header.kind) == conflict.kind &&
         *revision == conflict.remote_revision;
}

// The version just taken, sealed under the key before the rotation this device owns: only devices of the old
// key open it on the service, and the rotation's own re-seal of the object went with the conflict. This
// device holds its document now, as its author did, so the object goes out once more on top of it, sealed by
// the next push under the new key. A deletion of an object never held here leaves no link and nothing to send.
ConflictResult<void> queue_taken_version_again(db::Connection& conn, std::string_view account_scope,
                                               const SyncHeader& header, std::string_view digest,
                                               const time::Clock& clock) {
  // The link is looked up again because applying the version may have created or removed it; the
  // one the caller read earlier could be out of date.
  const db::LocalSyncRepository repository(clock);
  auto link = repository.find_link_by_object_id(conn, account_scope, header.object_id);
  if (!link) return invalid();
  if (!*link) return {};
  // The revision the link already has as last synced stays the base, and the digest passed is that
  // of the remote document just applied.
  if (!repository.rebase_local_revision(conn, **link, (*link)->last_synced_revision, digest)) return invalid();
  return {};
}

// The audio the remote note refers to where the local recording refers to none (domain::adopt_remote_assets);
// a stored document that is no note, or does not read, gives nothing to take.
ConflictResult<void> adopt_remote_assets(db::Connection& conn, std::string_view account_scope,
                                         const db::sync_conflict::Model& conflict) {
  auto header = stored_header(conflict);
  // An unreadable header is treated like a record that is no note: there is nothing to adopt, and
  // keeping the local version must not fail because of it.
  if (!header || header->kind != SyncObjectKind::Note || header->deleted) return {};
  auto document = domain::decode_remote_plaintext(*header, conflict.remote_document_json);
  if (!document) return {};
  const auto* note = std::get_if<NoteDocument>(&*document);
  if (note == nullptr) return {};
  // A failed adoption, unlike an unreadable document, is an error and stops the resolution before
  // its commit.
  if (!domain::adopt_remote_assets(conn, account_scope, *note)) return ConflictFailure::Database;
  return {};
}

}  // namespace

std::string_view conflict_failure_code(ConflictFailure failure) {
  switch (failure) {
    case ConflictFailure::Database: return "database";
    case ConflictFailure::InvalidConflict: return records::kInvalidConflict;
    case ConflictFailure::ConflictChanged: return "conflict_changed";
    case ConflictFailure::AccountChanged: return "account_changed";
    case ConflictFailure::NotAuthenticated: return "not_authenticated";
  }
  // Reached only by a value outside the enumerators; the switch has no default, so a compiler can
  // warn when a new one is not handled.
  return records::kInvalidConflict;
}

ConflictResult<std::vector<SyncConflictResponse>> list_open_sync_conflicts(db::Connection& conn,
                                                                           std::string_view account_scope) {
  auto rows = db::LocalSyncRepository().list_open_conflicts(conn, account_scope);
  if (!rows) return ConflictFailure::Database;
  auto listed = records::sync_conflicts_to_responses(*rows);
  // The list is answered whole or not at all: when the conversion fails, no partial list is
  // returned.
  if (!listed) return invalid();
  return std::move(*listed);
}

// Fills in both sides of one open conflict. The local side is composed from the current rows at
// the time of the call, while the remote side comes from what the conflict stored.
ConflictResult<SyncConflictResponse> load_sync_conflict(db::Connection& conn, std::string_view account_scope,
                                                        std::int64_t user_id, std::int64_t conflict_id,
                                                        const time::Clock& clock) {
  auto conflict = db::LocalSyncRepository(clock).get_open_conflict(conn, account_scope, conflict_id);
  if (!conflict) return ConflictFailure::Database;
  if (!*conflict) return invalid();
  auto header = stored_header(**conflict);
  if (!header) return header.error();
  auto local = local_snapshot(conn, account_scope, user_id, conflict_id, clock);
  if (!local) return local.error();
  auto remote = remote_document(**conflict, *header);
  if (!remote) return remote.error();
  return SyncConflictResponse{
      .id = (*conflict)->id,
      .object_id = (*conflict)->object_id,
      .kind = (*conflict)->kind,
      .local_revision = (*conflict)->local_revision,
      .remote_revision = (*conflict)->remote_revision,
      .local_document = std::move(local->document),
      .local_snapshot_sha256 = std::move(local->digest),
      .remote_document = std::move(*remote),
      .remote_deleted = header->deleted,
      .documents_loaded = true,
      .created_at = (*conflict)->created_at,
  };
}

ConflictResult<void> keep_local_version(db::Connection& conn, std::string_view account_scope,
                                        std::int64_t conflict_id, const time::Clock& clock) {
  const db::LocalSyncRepository repository(clock);
  auto tx = db::Transaction::begin(conn);
  if (!tx) return invalid();
  auto conflict = repository.get_open_conflict(conn, account_scope, conflict_id);
  if (!conflict || !*conflict) return invalid();
  // Adoption and resolution share the transaction, and adoption comes first because it reads the
  // remote document of the conflict while that is still open.
  if (auto adopted = adopt_remote_assets(conn, account_scope, **conflict); !adopted) return adopted.error();
  // The digest covers the stored text as it is, without parsing it, so a remote document that
  // cannot be read can still be turned down in favour of the local one.
  const std::string remote_digest = domain::digest((*conflict)->remote_document_json);
  if (!repository.resolve_conflict_keep_local(conn, account_scope, conflict_id, remote_digest)) return invalid();
  if (!tx->commit()) return invalid();
  return {};
}

ConflictResult<void> take_remote_version(db::Connection& conn, std::string_view account_scope, std::int64_t user_id,
                                         std::int64_t conflict_id,
                                         const std::optional<std::string>& expected_local_snapshot,
                                         std::optional<std::uint32_t> rotation_epoch, const time::Clock& clock) {
  // A missing digest, or one of another length such as 10 characters, cannot come from a loaded
  // snapshot; it is answered as a changed conflict before the database is read, so the user can
  // load it again.
  if (!expected_local_snapshot || expected_local_snapshot->size() != kSnapshotDigestBytes) {
    return ConflictFailure::ConflictChanged;
  }
  const db::LocalSyncRepository repository(clock);
  auto conflict = repository.get_open_conflict(conn, account_scope, conflict_id);
  if (!conflict || !*conflict) return invalid();
  auto header = stored_header(**conflict);
  if (!header) return header.error();
  // Checked before anything is applied, since the header decides which object and revision the
  // document is written as.
  if (!header_matches(*header, **conflict)) return invalid();
  auto document = domain::decode_remote_plaintext(*header, (*conflict)->remote_document_json);
  if (!document) return invalid();
  const std::string remote_digest = domain::digest((*conflict)->remote_document_json);

  auto link = repository.find_link_by_object_id(conn, account_scope, (*conflict)->object_id);
  if (!link) return invalid();
  // Stays empty when no link exists, which tells apply_remote_document that there was no local
  // state to compare.
  std::optional<std::int64_t> generation;
  if (*link) {
    // Read before the document is composed. An edit that lands between the two then carries a
    // newer generation than the one handed on; reading it afterwards would pass that edit off as
    // already seen.
    auto dirty = repository.dirty_generation(conn, account_scope, (*link)->kind, (*link)->local_id);
    if (!dirty) return invalid();
    generation = *dirty;
    auto composed = domain::compose_document(conn, **link, account_scope, user_id, clock);
    if (!composed) return invalid();
    // The local side differs from what the user was shown, so replacing it would discard an edit
    // they have not weighed.
    if (composed->digest != *expected_local_snapshot) return ConflictFailure::ConflictChanged;
  }
  auto tx = db::Transaction::begin(conn);
  if (!tx) return invalid();
  // Applies the document and closes the conflict as resolved_remote in the same call, inside the
  // transaction, so neither is committed without the other.
  auto applied = domain::apply_remote_document(
      generation, *link, std::move(*document), conn, account_scope, *header, remote_digest, user_id,
      domain::ConflictResolution{conflict_id, std::string(kResolvedRemote)}, domain::PersonalRecords::Recompute,
      clock);
  if (!applied) {
    // The local rows moved after the digest comparison; this gets the same answer as a digest that
    // differs, because the remedy is the same: load the conflict again and choose anew.
    if (applied.error().kind() == domain::SyncDomainError::Kind::LocalStateChanged) {
      return ConflictFailure::ConflictChanged;
    }
    return invalid();
  }
  // With a rotation to epoch 5, a version sealed at epoch 4 is queued again and one sealed at
  // epoch 5 is not. Without a recorded rotation nothing is queued.
  if (rotation_epoch && header->key_epoch < *rotation_epoch) {
    if (auto queued = queue_taken_version_again(conn, account_scope, *header, remote_digest, clock); !queued) {
      return queued.error();
    }
  }
  // The queued push is part of this commit, so a version taken from the old epoch is not stored
  // without its new push.
  if (!tx->commit()) return invalid();
  return {};
}

ConflictResult<void> resolve_conflict(const app::AppState& state, std::string_view account_scope,
                                      std::int64_t user_id, std::uint64_t expected_generation,
                                      const ConflictResolutionRequest& request) {
  std::lock_guard operation(state.sync_runtime()->operation_mutex());
  // Compared after the lock is taken, because the account may have changed while this call waited
  // for another operation.
  if (state.auth_store()->clerk_session_generation() != expected_generation) return ConflictFailure::AccountChanged;
  if (!state.db()) return invalid();
  std::optional<std::uint32_t> rotation_epoch;  // the record changes only under the mutex held here
  if (request.strategy == ConflictStrategy::UseRemote) {
    auto rotation = read_rotation_record(*state.db(), account_scope);
    if (!rotation) return invalid();
    // Without a record that names its key and epoch, the epoch stays empty and the version is
    // taken without being sent again.
    if (rotation->names_rotation_key()) rotation_epoch = rotation->request_epoch;
  }
  // Acquired after the rotation record is read, which goes through the pool itself, so this call
  // does not hold a connection during that read.
  auto conn = state.db()->acquire();
  if (!conn) return invalid();
  switch (request.strategy) {
    case ConflictStrategy::KeepLocal: return keep_local_version(**conn, account_scope, request.conflict_id, state.clock());
    case ConflictStrategy::UseRemote:
      return take_remote_version(**conn, account_scope, user_id, request.conflict_id, request.expected_local_snapshot,
                                 rotation_epoch, state.clock());
  }
  // Reached only by a strategy outside the enumerators, and then nothing has been written.
  return invalid();
}

}  // namespace orlix::sync::engine
