// The local side of the encrypted sync: the only code that reads and writes the sync bookkeeping tables
// (`sync_dirty_entities`, `sync_entity_links`, `sync_outbox`, `sync_local_state`, `sync_conflicts`).
// Everything is partitioned by account scope: the signed-in owner key, or "local:default" for data that has
// none. Kinds are texts of 1 to 24 characters: the journal kinds "project", "note", "task", "exercise",
// "workout" and the sub-object kinds of the sync documents (such as "recording").
//   LocalSyncRepository sync;
//   for (const DirtySyncEntity& dirty : *sync.list_dirty_entities(conn, scope)) {
//     auto recorded = sync.record_local_revision(conn, scope, dirty.kind, dirty.local_id,
//                                                sync_local::plaintext_sha256(document));
//     ...; sync.clear_dirty_entity(conn, dirty);   // false: edited meanwhile, stays dirty for the next run
//   }
// Holds no state but its clock and takes no lock: atomicity comes from database transactions only.
// Operations named `_on` run on a connection whose transaction the caller holds; the others that change
// several rows open their own transaction and roll it back whole on any failure. Validation failures are
// custom database errors with fixed texts, returned before any statement runs.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "orlix/core/clock.h"
#include "orlix/core/result.h"
#include "orlix/core/timestamp.h"
#include "orlix/db/connection.h"
#include "orlix/db/entities/sync_conflict.h"
#include "orlix/db/entities/sync_entity_link.h"
#include "orlix/db/entities/sync_local_state.h"
#include "orlix/db/entities/sync_outbox_item.h"

namespace orlix::db {

// One journal row: an entity changed since it was last pushed. `generation` grows with every further change,
// so a clear guarded by the generation read leaves a row that changed meanwhile.
struct DirtySyncEntity {
  std::string account_scope;
  std::string kind;
  std::int64_t local_id = 0;
  std::int64_t generation = 0;

  // Reads the columns `prefix` + name; the first missing or NULL column fails the read.
  static Result<DirtySyncEntity> read(const Row& row, std::string_view prefix = {});
  friend bool operator==(const DirtySyncEntity&, const DirtySyncEntity&) = default;
};

// One open conflict as the conflict list shows it, without the two documents.
struct OpenSyncConflictSummary {
  std::int64_t id = 0;
  std::string object_id;
  std::string kind;
  std::int64_t local_revision = 0;
  std::int64_t remote_revision = 0;
  std::string remote_header_json;
  time::Timestamp created_at;

  static Result<OpenSyncConflictSummary> read(const Row& row, std::string_view prefix = {});
};

// The count of a scope's journal-kind links and the highest revision among them (absent with no links).
struct RotationStats {
  std::int64_t count = 0;
  std::optional<std::int64_t> max_revision;

  static Result<RotationStats> read(const Row& row, std::string_view prefix = {});
};

// One key-value pair of the sync engine's state.
struct SyncStateEntry {
  std::string key;
  std::string value;
};

// An envelope sealed for an outbox row as it is queued, and the key that marks it prepared: the push sends it
// as stored.
struct PreparedEnvelope {
  std::string idempotency_key;
  std::string envelope_json;
};

// Seals the document of a link just given a new revision; nothing when it cannot be sealed now (the push then
// composes and seals it itself).
using EnvelopeSealer = std::function<std::optional<PreparedEnvelope>(const sync_entity_link::Model& link)>;

// The link after record_local_revision, and whether the content differed from the last recorded digest.
struct RecordedRevision {
  sync_entity_link::Model link;
  bool changed = false;
};

// What a push reply means for one pushed row: the service holds the revision (object id as it answered), or
// it refused it and the row waits for its next attempt.
struct AcknowledgedPush {
  std::int64_t revision = 0;
  std::string object_id;
};
struct FailedPush {
  std::int64_t outbox_id = 0;
  std::string error;
};
using PushOutcome = std::variant<AcknowledgedPush, FailedPush>;

namespace sync_local {

// Limits in characters (Unicode scalar values); blank means empty once white space is trimmed.
inline constexpr std::size_t kMaxScopeChars = 255;
inline constexpr std::size_t kMaxKindChars = 24;
inline constexpr std::size_t kMaxStateEntries = 16;
inline constexpr std::size_t kMaxStateKeyChars = 80;
inline constexpr std::size_t kMaxStateValueChars = 4096;
inline constexpr std::int64_t kDirtyPageSize = 500;
inline constexpr std::int64_t kOpenConflictPageSize = 100;
inline constexpr std::size_t kMaxPushOutcomes = 100;
inline constexpr std::size_t kMaxOutboxErrorChars = 120;

// The scope must be non-blank and at most 255 characters, the kind non-blank and at most 24; otherwise
// "invalid local sync account scope or kind".
Status validate_scope_and_kind(std::string_view account_scope, std::string_view kind);

// The scope as above, at most 16 entries, each key non-blank, at most 80 characters and not repeated (byte
// comparison), each value at most 4096 characters (empty allowed); otherwise "invalid local sync state update".
Status validate_state_entries(std::string_view account_scope, std::span<const SyncStateEntry> entries);

// `revision` + 1, or "Local sync revision exhausted" when that leaves the signed 64-bit range.
Result<std::int64_t> next_local_revision_or_error(std::int64_t revision);

// The SHA-256 digest of a document's plaintext as 64 lower-case hexadecimal digits, the form
// record_local_revision compares.
std::string plaintext_sha256(std::string_view document);

}  // namespace sync_local

class LocalSyncRepository {
 public:
  explicit LocalSyncRepository(const time::Clock& clock = time::system_clock()) : clock_(&clock) {}

  // ---- State of the sync engine, per scope.

  // The value stored under `state_key`, or nullopt.
  Result<std::optional<std::string>> get_state(Connection& conn, std::string_view account_scope,
                                               std::string_view state_key) const;
  // Validates the one entry and upserts it with `updated_at` = now, without a transaction: an insert that
  // meets a row another writer created after the read fails with the primary-key error.
  Status set_state(Connection& conn, std::string_view account_scope, std::string_view state_key,
                   std::string_view state_value) const;
  // Validates all entries, then upserts them in list order in one transaction, with one `updated_at`.
  Status set_states(Connection& conn, std::string_view account_scope, std::span<const SyncStateEntry> entries) const;
  // Upserts one entry with `updated_at` = `at`, unvalidated; returns the row as stored.
  Result<sync_local_state::Model> set_state_on(Connection& conn, std::string_view account_scope,
                                               std::string_view state_key, std::string_view state_value,
                                               time::Timestamp at) const;

  // ---- Entity links and local revisions.

  Result<std::optional<sync_entity_link::Model>> find_link_by_local_id(Connection& conn, std::string_view account_scope,
                                                                       std::string_view kind,
                                                                       std::int64_t local_id) const;
  Result<std::optional<sync_entity_link::Model>> find_link_by_object_id(Connection& conn,
                                                                        std::string_view account_scope,
                                                                        std::string_view object_id) const;
  // The link of (scope, object id) when it also has `kind`; nullopt otherwise.
  Result<std::optional<sync_entity_link::Model>> find_link_by_object_id_and_kind(Connection& conn,
                                                                                 std::string_view account_scope,
                                                                                 std::string_view object_id,
                                                                                 std::string_view kind) const;
  // Up to `limit` links of (scope, kind) whose row id is above `after_id`, by ascending row id: one page of a
  // walk over the kind's links.
  Result<std::vector<sync_entity_link::Model>> list_links_of_kind(Connection& conn, std::string_view account_scope,
                                                                  std::string_view kind, std::int64_t after_id,
                                                                  std::int64_t limit) const;
  // The link of (scope, kind, local id), created when missing with a new time-ordered object id, local
  // revision 1, synced revision 0 and no digest. Called outside a transaction, it reads again inside its own
  // before inserting, so two callers racing end with one link.
  Result<sync_entity_link::Model> ensure_entity_link(Connection& conn, std::string_view account_scope,
                                                     std::string_view kind, std::int64_t local_id) const;
  // Records the digest of the entity's current document (64 hexadecimal digits of either case, else
  // "invalid local sync plaintext digest"), in one transaction:
  //   no link yet           -> a new link at revision 1 with the digest, queued; changed
  //   same digest (bytes)   -> nothing written; not changed
  //   link without a digest -> its revision (at least 1) takes the digest, queued, or revision + 1 when that
  //                            revision is already queued (held back); changed
  //   another digest        -> revision + 1 ("Local sync revision exhausted" past the 64-bit range), queued; changed
  // A link never changes without its outbox row, nor the other way round. With `seal`, a queued row is
  // written with the envelope it gives for the link as recorded.
  Result<RecordedRevision> record_local_revision(Connection& conn, std::string_view account_scope,
                                                 std::string_view kind, std::int64_t local_id,
                                                 std::string_view plaintext_sha256,
                                                 const EnvelopeSealer& seal = {}) const;

  // After a received document was applied, on the caller's transaction: without `existing` inserts the link
  // (scope, kind, local id, object id) at local and synced revision `revision` with `plaintext_sha256`; with it
  // updates that link's local id, both revisions and digest (its other columns kept). Either way updated_at
  // is now, and then every outbox row of (scope, object id) is deleted.
  Status record_synced_link_on(Connection& conn, const std::optional<sync_entity_link::Model>& existing,
                               std::string_view account_scope, std::string_view kind, std::int64_t local_id,
                               std::string_view object_id, std::int64_t revision,
                               std::string_view plaintext_sha256) const;

  // On the caller's transaction: deletes the (scope, kind) links whose local id is in `local_ids` and whose
  // object id is not in `kept_object_ids`, such as the links of sets a received workout no longer has.
  // Returns how many were deleted.
  Result<std::uint64_t> delete_links_of_local_ids_on(Connection& conn, std::string_view account_scope,
                                                     std::string_view kind, std::span<const std::int64_t> local_ids,
                                                     const std::set<std::string>& kept_object_ids) const;

  // ---- The dirty journal, filled by triggers.

  // Up to 500 rows of the scope: projects, notes, tasks, exercises, workouts, then other kinds, each by
  // ascending local id. A blank scope fails with "invalid sync account scope".
  Result<std::vector<DirtySyncEntity>> list_dirty_entities(Connection& conn, std::string_view account_scope) const;
  // The entity's journal generation, or nullopt when it is not dirty.
  Result<std::optional<std::int64_t>> dirty_generation(Connection& conn, std::string_view account_scope,
                                                       std::string_view kind, std::int64_t local_id) const;
  // Removes the row only while its generation is still the one in `entity`; false when it changed or is
  // gone. A blank scope or kind, or a generation below 1, fails with "invalid dirty sync entity".
  Result<bool> clear_dirty_entity(Connection& conn, const DirtySyncEntity& entity) const;
  // On the caller's transaction: the entity leaves the journal whatever its generation (a received document
  // was just written, so the row holds nothing to push).
  Status forget_dirty_entity_on(Connection& conn, std::string_view account_scope, std::string_view kind,
                                std::int64_t local_id) const;
  // On the caller's transaction: marks the entity as the triggers do (a new row, or its generation + 1).
  Status mark_dirty_entity_on(Connection& conn, std::string_view account_scope, std::string_view kind,
                              std::int64_t local_id) const;

  // ---- The outbox.

  // Queues the link's object at its local revision, due at `at`, with `prepared` as its envelope or nothing
  // prepared yet.
  Status enqueue_outbox_on(Connection& conn, const sync_entity_link::Model& link, time::Timestamp at,
                           const std::optional<PreparedEnvelope>& prepared = std::nullopt) const;
  Result<std::uint64_t> count_outbox(Connection& conn, std::string_view account_scope) const;
  // What waits to be sent: the outbox rows plus the journal rows of entities with no outbox row yet.
  Result<std::uint64_t> count_unsent(Connection& conn, std::string_view account_scope) const;
  // The scope's outbox rows whose last attempt failed with `error`, among those still at their object's
  // current local revision (a row a newer revision supersedes is not counted).
  Result<std::uint64_t> count_outbox_failed_with(Connection& conn, std::string_view account_scope,
                                                 std::string_view error) const;
  // Returns the number of rows deleted (0 or 1).
  Result<std::uint64_t> delete_outbox_item(Connection& conn, std::int64_t outbox_id) const;
  // In one transaction: makes every outbox row of the scope due now with no envelope, idempotency key,
  // attempts or error, and writes the state entries (validated first).
  Status reset_outbox_with_state(Connection& conn, std::string_view account_scope,
                                 std::span<const SyncStateEntry> entries) const;
  // After a change of the sync key: in one transaction, raises every journal-kind link of the scope past
  // both its revisions, replaces its outbox rows with one at the new revision and stores the marker. Returns
  // the number of links queued, or 0 without writing when the marker already holds `marker_value`. Fails
  // with "Local sync revision exhausted" when a link is at the largest revision; links of other kinds
  // (such as "recording") and their outbox rows are left alone.
  Result<std::uint64_t> queue_all_for_key_change_once(Connection& conn, std::string_view account_scope,
                                                      std::string_view marker_key, std::string_view marker_value) const;

  // ---- The push of the outbox.

  // The due row (next_attempt_at not later than now) of the scope with the smallest id above `after_id`
  // (taken as at least 0), or nullopt.
  Result<std::optional<sync_outbox_item::Model>> next_due_outbox_item(Connection& conn, std::string_view account_scope,
                                                                      std::int64_t after_id) const;
  // Makes the row queued again: no key, envelope or error, attempts 0, due now. A row missing from the scope
  // is the not-found error "sync outbox item".
  Status reset_prepared_envelope(Connection& conn, std::string_view account_scope, std::int64_t outbox_id) const;
  // Stores the row's key and envelope once. The same pair again writes nothing; any other pair on a prepared
  // row fails with "sync outbox envelope is immutable once prepared", so an envelope that may have been sent
  // is never replaced.
  Status store_prepared_envelope(Connection& conn, std::string_view account_scope, std::int64_t outbox_id,
                                 std::string_view idempotency_key, std::string_view envelope_json) const;
  // Records one failed attempt: attempts + 1 (saturating), last_error `error`, due again after 2^min(attempts,
  // 8) s plus (id mod 1000) ms; the prepared envelope stays for the retry. A blank scope, an id below 1 or an
  // error text blank or over 120 characters fails with "invalid failed sync revision".
  Status mark_outbox_failed(Connection& conn, std::string_view account_scope, std::int64_t outbox_id,
                            std::string_view error) const;
  // Holds the link's current state back as refused with `error` (as mark_outbox_failed records it), for an
  // entity whose document cannot be composed: its queued row not yet prepared when there is one, else a new
  // row at the next revision (at the link's own revision while that was never recorded nor synced), which the
  // link takes. A later recorded digest queues the revision after it. One transaction.
  Status hold_back_refused_on(Connection& conn, const sync_entity_link::Model& link, std::string_view error) const;
  // Records one push reply in one transaction, all or nothing. An acknowledged revision raises the object's
  // link to at least that synced revision and removes the object's rows up to it; the link's synced digest
  // becomes its recorded one when the revision is its local revision, and unknown when it is an older one. A
  // failure is recorded as by mark_outbox_failed. A blank scope or over 100 outcomes: "invalid sync outbox batch"; a revision below 1 or
  // an object id that is no UUID: "invalid acknowledged sync revision".
  Status apply_push_outcomes(Connection& conn, std::string_view account_scope,
                             std::span<const PushOutcome> outcomes) const;

  // ---- Conflicts and the scope as a whole.

  // The open conflict `conflict_id` of the scope, or nullopt (also when it is resolved).
  Result<std::optional<sync_conflict::Model>> get_open_conflict(Connection& conn, std::string_view account_scope,
                                                                std::int64_t conflict_id) const;
  // Records that the object changed on both sides, in one transaction (a savepoint of the caller's): re-reads
  // the (scope, object id) link (none: the not-found error "sync entity link"; a local revision other than
  // `expected_local_revision`: "local sync revision changed while recording conflict"), withdraws the
  // object's outbox rows, and inserts the open conflict, or refreshes the open one (kind, revisions and the
  // three documents; status and times kept) only when `conflict.remote_revision` is higher than its own.
  // `conflict` gives account scope, object id, kind, remote revision and the documents; its local revision is
  // the re-read link's, its status "open" and its creation time now. With no expected revision the object
  // must have no link (else "local sync revision changed while recording conflict") and the local revision
  // is 0: a received object that never reached a local row.
  Status record_open_conflict(Connection& conn, sync_conflict::Model conflict,
                              std::optional<std::int64_t> expected_local_revision) const;
  // On the caller's transaction: the open conflict `conflict_id` of the scope gets `status` and resolved_at =
  // `at`, nothing else. False, writing nothing, when there is no such open conflict.
  Result<bool> close_conflict_on(Connection& conn, std::string_view account_scope, std::int64_t conflict_id,
                                 std::string_view status, time::Timestamp at) const;
  // The 100 newest open conflicts of the scope, newest first.
  Result<std::vector<OpenSyncConflictSummary>> list_open_conflicts(Connection& conn,
                                                                   std::string_view account_scope) const;
  Result<std::uint64_t> count_open_conflicts(Connection& conn, std::string_view account_scope) const;
  // The local version wins: in one transaction (a savepoint of the caller's) the link moves past the remote
  // revision (saturating at the largest revision) and takes `remote_sha256`, the digest of the conflict's
  // remote document as the caller computes documents' digests, as its synced one, its outbox rows are replaced
  // by one at the new revision and the conflict becomes "resolved_local". Fails with the not-found database
  // errors "open sync conflict" or "sync entity link", and with "invalid local sync plaintext digest" for a
  // digest that is not 64 hexadecimal digits, writing nothing.
  Status resolve_conflict_keep_local(Connection& conn, std::string_view account_scope, std::int64_t conflict_id,
                                     std::string_view remote_sha256) const;
  // A received revision that the local change of `expected` already builds on (it repeats the content last
  // synced, or it is this device's own earlier revision whose reply was lost): in one transaction (a savepoint
  // of the caller's) the link, read again (gone: the not-found error "sync entity link"; another local
  // revision: "local sync revision changed while rebasing"), takes `remote_revision` as its synced revision
  // with `remote_sha256` as its digest, keeps its local revision above it (the remote one + 1 when it was not,
  // saturating) and its recorded digest, and its outbox rows are replaced by one at its local revision,
  // sealed by the push on the new base. A revision below 1 or a digest that is not 64 hexadecimal digits:
  // "invalid rebased sync revision". Returns the link as stored.
  Result<sync_entity_link::Model> rebase_local_revision(Connection& conn, const sync_entity_link::Model& expected,
                                                        std::int64_t remote_revision,
                                                        std::string_view remote_sha256) const;
  // A change this device made on its own to the document of `expected` (not the user's edit, nothing the other
  // devices need): the link takes `plaintext_sha256` (64 hexadecimal digits, else "invalid local sync plaintext
  // digest") as its recorded digest without a new revision, so that the change is neither sent nor held
  // against a received revision. Only while the link is still at the revisions of `expected` with nothing
  // unsent; false, writing nothing, otherwise.
  Result<bool> record_own_digest(Connection& conn, const sync_entity_link::Model& expected,
                                 std::string_view plaintext_sha256) const;
  // A revision of the object on the service that no key of this device opens (sealed under an older key), for
  // a link that holds a version at least as far: its own local change, or the very revision, synced. The same
  // as rebase_local_revision with one difference: the synced digest is kept when `remote_revision` is already
  // the synced revision, and cleared (unknown) when the link moves up to it. The object goes out again on top
  // of it, readable by every device of the current key. An object with an open conflict is the user's to
  // decide: nothing is written and none is returned. A revision below 1: "invalid rebased sync revision"; the
  // other failures as rebase_local_revision's.
  Result<std::optional<sync_entity_link::Model>> queue_over_unreadable_revision(
      Connection& conn, const sync_entity_link::Model& expected, std::int64_t remote_revision) const;
  // Deletes the scope's conflicts, outbox rows, links, unresolved references, replaced audio assets and state
  // in one transaction. The journal is kept.
  Status clear_account_scope(Connection& conn, std::string_view account_scope) const;

 private:
  // The body of the two rebases: the link moves to `remote_revision` as synced, with `synced_sha256` as its
  // synced digest, a local revision above it and one outbox row at that revision.
  Result<sync_entity_link::Model> move_link_past(Connection& conn, const sync_entity_link::Model& expected,
                                                 std::int64_t remote_revision,
                                                 std::optional<std::string> synced_sha256) const;
  Result<sync_entity_link::Model> insert_link(Connection& conn, std::string_view account_scope, std::string_view kind,
                                              std::int64_t local_id, std::optional<std::string_view> digest,
                                              time::Timestamp at) const;

  Status mark_outbox_failed_on(Connection& conn, std::string_view account_scope, std::int64_t outbox_id,
                               std::string_view error, time::Timestamp now) const;

  const time::Clock* clock_;
};

}  // namespace orlix::db
