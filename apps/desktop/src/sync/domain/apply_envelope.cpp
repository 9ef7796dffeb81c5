#include "sync/domain/apply_envelope.h"

#include <algorithm>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "orlix/core/log.h"
#include "orlix/db/repository/sync_local.h"
#include "sync/domain/apply.h"
#include "sync/domain/conflicts.h"
#include "sync/domain/decoding.h"
#include "sync/domain/document_composers.h"
#include "sync/domain/domain_failures.h"
#include "sync/domain/fitness_derivations.h"
#include "sync/domain/own_asset_changes.h"
#include "sync/domain/received_values.h"
#include "sync/domain/unique_rules.h"
#include "sync/domain/unreadable_versions.h"

namespace orlix::sync::domain {
namespace {

constexpr std::string_view kApplyLogTarget = "orlix::sync::domain";

SyncDomainError rejected() { return SyncDomainError(SyncDomainError::Kind::RejectedEnvelope); }

// One envelope of the page once opened and decoded.
struct DecodedRecord {
  SyncHeader header;
  std::int64_t cursor = 0;
  std::string plaintext;
  RemoteDocument document;
};

void add_saturating(std::uint64_t& counter) {
  if (counter != std::numeric_limits<std::uint64_t>::max()) ++counter;
}

// Whether an envelope that does not open is a leftover of an older key: sealed under an epoch before the run's,
// as the last sent version of a document its device held back when a rotation was finalised. No key this
// device holds opens it, now or later, so refusing its page would stop every pull for good; it is set aside
// as the service not sending it would be. An envelope of the run's epoch or a later one that does not open
// is no leftover and still refuses the page.
bool sealed_under_older_key(const SyncHeader& header, std::uint32_t key_epoch) { return header.key_epoch < key_epoch; }

// The envelope opened and decoded; none when it is set aside as sealed under an older key.
DomainResult<std::optional<DecodedRecord>> open_record(const CursorEnvelope& item, const RootKey& root_key,
                                                       std::uint32_t key_epoch) {
  const SyncEnvelope& envelope = item.envelope;
  if (item.cursor < 1 || envelope.header.schema_version != 1 || !envelope.validate()) return rejected();
  auto opened = root_key.decrypt(envelope.header, envelope.payload);
  if (!opened) {
    if (sealed_under_older_key(envelope.header, key_epoch)) return std::optional<DecodedRecord>();
    return rejected();
  }
  std::string plaintext(opened->begin(), opened->end());
  auto document = decode_remote_plaintext(envelope.header, plaintext);
  if (!document) return std::move(document).error();
  return std::optional<DecodedRecord>(
      DecodedRecord{envelope.header, item.cursor, std::move(plaintext), std::move(*document)});
}

// The page's records in apply order, and the headers of the envelopes set aside.
struct OpenedPage {
  std::vector<DecodedRecord> records;
  std::vector<SyncHeader> set_aside;
};

DomainResult<OpenedPage> open_page(std::span<const CursorEnvelope> page, const RootKey& root_key,
                                   std::uint32_t key_epoch) {
  OpenedPage opened;
  opened.records.reserve(page.size());
  for (const CursorEnvelope& item : page) {
    auto record = open_record(item, root_key, key_epoch);
    if (!record) return std::move(record).error();
    if (*record) {
      opened.records.push_back(std::move(**record));
    } else {
      opened.set_aside.push_back(item.envelope.header);
    }
  }
  std::stable_sort(opened.records.begin(), opened.records.end(), [](const DecodedRecord& a, const DecodedRecord& b) {
    return std::pair(apply_rank(a.header.kind), a.cursor) < std::pair(apply_rank(b.header.kind), b.cursor);
  });
  return opened;
}

enum class RecordOutcome { Skipped, Conflict, Applied, Unapplied, Rebased };

// Decides about one record and carries the decision out: already known, a conflict, or applied.
DomainResult<RecordOutcome> apply_record(db::Connection& conn, std::string_view scope, std::int64_t user_id,
                                         DecodedRecord& record, const BeforeApplyHook& before_apply,
                                         const time::Clock& clock, std::string_view own_device_id) {
  auto revision = signed_revision(record.header);
  if (!revision) return std::move(revision).error();
  const std::string remote_digest = digest(record.plaintext);
  const db::LocalSyncRepository repository(clock);
  auto link = repository.find_link_by_object_id(conn, scope, record.header.object_id);
  if (!link) return database(std::move(link).error());
  std::optional<std::int64_t> generation;
  std::optional<std::vector<OwnUpload>> own_uploads;
  if (*link) {
    const db::sync_entity_link::Model& known = **link;
    if (known.kind != json::enum_name(record.header.kind)) {
      return SyncDomainError(SyncDomainError::Kind::InvalidRemoteObject);
    }
    auto read = repository.dirty_generation(conn, scope, known.kind, known.local_id);
    if (!read) return database(std::move(read).error());
    generation = *read;
    if (*revision <= known.last_synced_revision) return RecordOutcome::Skipped;
    if (known.local_revision > known.last_synced_revision || generation) {
      auto local = compose_document(conn, known, scope, user_id, clock);
      if (!local) return std::move(local).error();
      auto settled = settled_digest(conn, scope, known, record.document, remote_digest);
      if (!settled) return std::move(settled).error();
      if (is_conflict(*local, *settled, known)) {
        if (builds_on_remote(record.header, remote_digest, known, own_device_id)) {
          // The local document stays and goes out on top of the received revision.
          auto rebased = repository.rebase_local_revision(conn, known, *revision, remote_digest);
          if (!rebased) return database(std::move(rebased).error());
          return RecordOutcome::Rebased;
        }
        // An asset this device uploaded is no edit of the user's: the received revision is taken, and the
        // asset goes out again on top of it.
        auto uploads = own_uploads_over(*local, record.document, known);
        if (!uploads) return std::move(uploads).error();
        own_uploads = std::move(*uploads);
        if (!own_uploads) {
          if (auto recorded =
                  record_conflict(conn, scope, record.header, known, local->plaintext, record.plaintext);
              !recorded) {
            return std::move(recorded).error();
          }
          return RecordOutcome::Conflict;
        }
      }
    }
  }
  if (before_apply) before_apply(record.header);
  if (auto applied = apply_remote_document(generation, *link, std::move(record.document), conn, scope,
                                           record.header, remote_digest, user_id, std::nullopt,
                                           PersonalRecords::Leave, clock);
      !applied) {
    return std::move(applied).error();
  }
  if (own_uploads) {
    if (auto restored = restore_own_uploads(conn, scope, (*link)->local_id, *own_uploads); !restored) {
      return std::move(restored).error();
    }
  }
  return RecordOutcome::Applied;
}

// A write the store refused under one of its own rules (a unique index no settling covers, a CHECK, a
// trigger): about this record, not about the store.
bool refused_by_store(const SyncDomainError& failure) {
  const error::Error* cause = failure.database_error();
  return cause != nullptr && cause->database_error() != nullptr &&
         cause->database_error()->is_constraint_violation();
}

// Keeps a received record the store refused as the object's open conflict, with the local document when
// there is a local row, so the user sees it and can take it once the local rows allow it.
DomainResult<void> keep_refused_record(db::Connection& conn, std::string_view scope, std::int64_t user_id,
                                       const DecodedRecord& record, const time::Clock& clock) {
  auto link = db::LocalSyncRepository(clock).find_link_by_object_id(conn, scope, record.header.object_id);
  if (!link) return database(std::move(link).error());
  if (!*link) return record_conflict_without_local(conn, scope, record.header, record.plaintext);
  auto local = compose_document(conn, **link, scope, user_id, clock);
  if (!local) return std::move(local).error();
  return record_conflict(conn, scope, record.header, **link, local->plaintext, record.plaintext);
}

// One record, whose write is a savepoint of its own (apply_remote_document): a record the store refuses is
// undone alone and kept as a conflict while the rest of the page goes on. Any other failure fails the page.
DomainResult<RecordOutcome> apply_or_keep_record(db::Connection& conn, std::string_view scope, std::int64_t user_id,
                                                 DecodedRecord& record, const BeforeApplyHook& before_apply,
                                                 const time::Clock& clock, std::string_view own_device_id) {
  auto outcome = apply_record(conn, scope, user_id, record, before_apply, clock, own_device_id);
  if (outcome || !refused_by_store(outcome.error())) return outcome;
  if (auto kept = keep_refused_record(conn, scope, user_id, record, clock); !kept) return std::move(kept).error();
  const std::string_view kind = json::enum_name(record.header.kind);
  conn.after_commit([kind, object_id = record.header.object_id] {
    log::warn(kApplyLogTarget,
              "Sync change refused by the local store, kept as a conflict object_id={} kind={} code={}", object_id,
              kind, kRemoteChangeRefusedCode);
  });
  return RecordOutcome::Unapplied;
}

// The object of an envelope set aside, once the page's readable records are applied: queued again on top of
// it when this device holds a version at least as far (unreadable_versions.h). True when it was queued.
DomainResult<bool> queue_over_set_aside(db::Connection& conn, std::string_view scope, const SyncHeader& header,
                                        const time::Clock& clock) {
  // A revision past what a link holds was never this device's to hold.
  auto revision = signed_revision(header);
  if (!revision) return false;
  return queue_over_unreadable_version(conn, scope, header.object_id, header.kind, *revision, clock);
}

}  // namespace

std::size_t apply_rank(SyncObjectKind kind) {
  switch (kind) {
    case SyncObjectKind::Project: return 0;
    case SyncObjectKind::Note: return 1;
    case SyncObjectKind::Task: return 2;
    case SyncObjectKind::Exercise: return 3;
    case SyncObjectKind::Workout: return 4;
    default: return 5;
  }
}

DomainResult<void> check_envelope(const CursorEnvelope& change, const RootKey& root_key, std::uint32_t key_epoch) {
  auto record = open_record(change, root_key, key_epoch);
  if (!record) return std::move(record).error();
  return {};
}

DomainResult<RemoteApplyOutcome> apply_remote_envelope(db::Connection& conn, std::string_view account_scope,
                                                       std::int64_t user_id, std::span<const CursorEnvelope> page,
                                                       const RootKey& root_key, std::uint32_t key_epoch,
                                                       bool rebuild_now, const BeforeApplyHook& before_apply,
                                                       const time::Clock& clock, std::string_view own_device_id) {
  RemoteApplyOutcome outcome;
  if (page.empty()) return outcome;
  auto opened = open_page(page, root_key, key_epoch);
  if (!opened) return std::move(opened).error();
  std::vector<DecodedRecord>& records = opened->records;

  const bool has_workout = std::any_of(records.begin(), records.end(), [](const DecodedRecord& r) {
    return r.header.kind == SyncObjectKind::Workout;
  });
  if (has_workout) {
    if (Status marked = db::LocalSyncRepository(clock).set_state(conn, account_scope, kFitnessDerivationsDirtyKey,
                                                                 "true");
        !marked) {
      return database(std::move(marked).error());
    }
  }
  for (DecodedRecord& record : records) {
    auto result = apply_or_keep_record(conn, account_scope, user_id, record, before_apply, clock, own_device_id);
    if (!result) return std::move(result).error();
    if (*result == RecordOutcome::Conflict) add_saturating(outcome.conflicts);
    if (*result == RecordOutcome::Unapplied) add_saturating(outcome.refused);
    if (*result == RecordOutcome::Rebased) add_saturating(outcome.queued_again);
    if (*result != RecordOutcome::Applied) continue;
    add_saturating(outcome.applied);
    if (record.header.kind == SyncObjectKind::Workout) outcome.fitness_changed = true;
  }
  for (const SyncHeader& header : opened->set_aside) {
    log::warn(kApplyLogTarget,
              "Sync change sealed under an older key set aside object_id={} kind={} key_epoch={} run_key_epoch={}",
              header.object_id, json::enum_name(header.kind), header.key_epoch, key_epoch);
    add_saturating(outcome.set_aside);
    auto queued = queue_over_set_aside(conn, account_scope, header, clock);
    if (!queued) return std::move(queued).error();
    if (*queued) add_saturating(outcome.queued_again);
  }
  if (outcome.fitness_changed && rebuild_now) {
    if (auto rebuilt = rebuild_fitness_derivations(conn, account_scope, user_id, clock); !rebuilt) {
      return std::move(rebuilt).error();
    }
  }
  return outcome;
}

}  // namespace orlix::sync::domain
