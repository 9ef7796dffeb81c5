/*
 * Writes one decrypted remote object into the local database, provided the local state is still
 * what the caller based its decision on. Within one transaction part it checks the link and dirty
 * generation, dispatches the document to the applier for its kind, fills in references that waited
 * for it, rebuilds personal records if asked and closes the conflict being resolved. The commit
 * comes last, after each of these has succeeded. Workouts additionally hold a process-wide lock
 * around the whole transaction.
 */
#include "sync/domain/apply.h"

#include <mutex>
#include <utility>

#include "orlix/db/repository/sync_local.h"
#include "orlix/db/transaction.h"
#include "orlix/fitness/repository/pr_repo.h"
#include "orlix/json/record.h"
#include "sync/domain/domain_failures.h"
#include "sync/domain/remote_fitness.h"
#include "sync/domain/remote_notes.h"
#include "sync/domain/remote_tasks.h"
#include "sync/domain/unresolved_references.h"

namespace orlix::sync::domain {
namespace {

SyncDomainError local_state_changed() { return SyncDomainError(SyncDomainError::Kind::LocalStateChanged); }

// Compares the fields that tell whether the entity moved on since the caller looked. If the caller
// saw local revision 7 and the row now says 8, the links differ and the apply is refused.
bool same_link(const db::sync_entity_link::Model& a, const db::sync_entity_link::Model& b) {
  return a.id == b.id && a.local_revision == b.local_revision && a.last_synced_revision == b.last_synced_revision &&
         a.last_plaintext_sha256 == b.last_plaintext_sha256;
}

// The optimistic check: the link and the dirty generation the caller decided on are still the local state.
DomainResult<std::optional<db::sync_entity_link::Model>> unchanged_link(
    db::Connection& conn, std::string_view scope, const SyncHeader& header,
    const std::optional<db::sync_entity_link::Model>& expected_link, std::optional<std::int64_t> expected_generation) {
  const db::LocalSyncRepository repository;
  // Read inside the transaction, so the comparison and the writes that follow belong to the same
  // unit of work.
  auto link = repository.find_link_by_object_id(conn, scope, header.object_id);
  if (!link) return database(std::move(link).error());
  // An entity without a link cannot be in the journal, so there is no generation to compare.
  if (!*link && !expected_link) return std::move(*link);
  // A link that appeared, vanished or changed since the caller read it means the decision is out
  // of date.
  if (!*link || !expected_link || !same_link(**link, *expected_link)) return local_state_changed();
  if (Status valid = db::sync_local::validate_scope_and_kind(scope, (*link)->kind); !valid) {
    return database(std::move(valid).error());
  }
  auto generation = repository.dirty_generation(conn, scope, (*link)->kind, (*link)->local_id);
  if (!generation) return database(std::move(generation).error());
  // Both sides are optional, and two absent values count as equal. A caller that expected no
  // pending change is refused if a generation exists now, and one that expected 4 is refused at 5.
  if (*generation != expected_generation) return local_state_changed();
  return std::move(*link);
}

// Hands the applier the document when it is of type Doc, none for a deletion; anything else does not fit.
template <class Doc, class Apply>
DomainResult<void> with_document(RemoteDocument& document, Apply apply) {
  // A deletion carries no content and so fits each kind; the applier recognises it by the empty
  // optional.
  if (std::holds_alternative<DeletedDocument>(document)) return apply(std::optional<Doc>());
  // The content is moved out of the variant, so a document can be dispatched only once. A Note
  // header with a TaskDocument finds no match here and ends as UnsupportedKind.
  if (Doc* doc = std::get_if<Doc>(&document)) return apply(std::optional<Doc>(std::move(*doc)));
  return SyncDomainError(SyncDomainError::Kind::UnsupportedKind);
}

DomainResult<void> dispatch(RemoteDocument& document, const std::optional<db::sync_entity_link::Model>& link,
                            db::Connection& conn, std::string_view scope, const SyncHeader& header,
                            std::string_view digest, std::int64_t user_id) {
  // The kind in the header selects the applier, and with_document then checks that the document's
  // type agrees with it. The link passed along is the one just read, empty for an object not known
  // locally.
  switch (header.kind) {
    case SyncObjectKind::Project:
      return with_document<ProjectDocument>(document, [&](const auto& doc) {
        return apply_remote_project(doc, link, conn, scope, header, digest, user_id);
      });
    case SyncObjectKind::Note:
      return with_document<NoteDocument>(document, [&](const auto& doc) {
        return apply_remote_note(doc, link, conn, scope, header, digest);
      });
    case SyncObjectKind::Task:
      return with_document<TaskDocument>(document, [&](const auto& doc) {
        return apply_remote_task(doc, link, conn, scope, header, digest, user_id);
      });
    case SyncObjectKind::Workout:
      return with_document<WorkoutDocument>(document, [&](const auto& doc) {
        return apply_remote_workout(doc, link, conn, scope, header, digest, user_id);
      });
    case SyncObjectKind::Exercise:
      return with_document<ExerciseDocument>(document, [&](const auto& doc) {
        return apply_remote_exercise_document(doc, link, conn, scope, header, digest, user_id);
      });
    default: return SyncDomainError(SyncDomainError::Kind::UnsupportedKind);
  }
}

// Rows received before the project or note just applied get it now; a deletion leaves nothing to wait for.
DomainResult<void> resolve_waiting_references(db::Connection& conn, std::string_view scope, const SyncHeader& header,
                                              std::int64_t user_id) {
  // Only projects and notes are waited for by other rows, so the other kinds skip the lookup.
  if (header.kind != SyncObjectKind::Project && header.kind != SyncObjectKind::Note) return {};
  // Most objects arrive with nothing waiting for them: one look at the index settles that.
  auto waiting = references_wait_for(conn, scope, header.object_id);
  if (!waiting) return std::move(waiting).error();
  if (!*waiting) return {};
  // Stays empty for a deletion or when no link is found, and the resolver is then told that there
  // is no local row to point to.
  std::optional<std::int64_t> local_id;
  if (!header.deleted) {
    // Looked up again after the applier has run, because the link read at the start is empty for
    // an object that was new.
    auto link = db::LocalSyncRepository().find_link_by_object_id(conn, scope, header.object_id);
    if (!link) return database(std::move(link).error());
    if (*link) local_id = (*link)->local_id;
  }
  return resolve_references_to(conn, scope, user_id, header.object_id, json::enum_name(header.kind), local_id);
}

DomainResult<void> apply_in_transaction(std::optional<std::int64_t> expected_generation,
                                        const std::optional<db::sync_entity_link::Model>& expected_link,
                                        RemoteDocument& document, db::Connection& conn, std::string_view scope,
                                        const SyncHeader& header, std::string_view digest, std::int64_t user_id,
                                        const std::optional<ConflictResolution>& resolution, PersonalRecords records,
                                        const time::Clock& clock) {
  // The steps below share this transaction part, and the early returns leave without reaching the
  // commit.
  auto tx = db::Transaction::begin_part(conn);
  if (!tx) return database(std::move(tx).error());
  auto link = unchanged_link(conn, scope, header, expected_link, expected_generation);
  if (!link) return std::move(link).error();
  // The document goes in before its references are resolved, so that rows waiting for it can be
  // given its local id.
  if (auto applied = dispatch(document, *link, conn, scope, header, digest, user_id); !applied) return applied;
  if (auto resolved = resolve_waiting_references(conn, scope, header, user_id); !resolved) return resolved;
  // The caller chooses whether to recompute, as the records are rebuilt for the user rather than
  // for this one workout. A failure here also keeps the workout from being committed.
  if (header.kind == SyncObjectKind::Workout && records == PersonalRecords::Recompute) {
    if (auto rebuilt = fitness::pr_repo::recalculate_records(conn, user_id, scope, std::nullopt, clock); !rebuilt) {
      return SyncDomainError(SyncDomainError::Kind::FitnessRecalculation);
    }
  }
  // The conflict is closed together with the change that resolves it, so neither is committed
  // without the other.
  if (resolution) {
    auto closed = db::LocalSyncRepository().close_conflict_on(conn, scope, resolution->conflict_id,
                                                              resolution->status, clock.now());
    if (!closed) return database(std::move(closed).error());
    // The statement worked but closed no conflict, so the resolution does not fit the local state
    // and the document is not committed either.
    if (!*closed) return SyncDomainError(SyncDomainError::Kind::InvalidRemoteObject);
  }
  if (Status committed = tx->commit(); !committed) return database(std::move(committed).error());
  return {};
}

}  // namespace

DomainResult<void> apply_remote_document(std::optional<std::int64_t> expected_generation,
                                         const std::optional<db::sync_entity_link::Model>& expected_link,
                                         RemoteDocument document, db::Connection& conn,
                                         std::string_view account_scope, const SyncHeader& header,
                                         std::string_view plaintext_digest, std::int64_t user_id,
                                         const std::optional<ConflictResolution>& resolution,
                                         PersonalRecords records, const time::Clock& clock) {
  // The lock is declared out here so that it is taken before the transaction begins and released
  // only after apply_in_transaction has returned, commit included. Taken inside, it could be
  // released while the rebuilt records were still uncommitted. For other kinds it stays empty and
  // locks nothing.
  std::unique_lock<std::mutex> records_lock;
  if (header.kind == SyncObjectKind::Workout) records_lock = std::unique_lock(fitness::pr_repo::PR_MUTATION_LOCK);
  return apply_in_transaction(expected_generation, expected_link, document, conn, account_scope, header,
                              plaintext_digest, user_id, resolution, records, clock);
}

}  // namespace orlix::sync::domain
