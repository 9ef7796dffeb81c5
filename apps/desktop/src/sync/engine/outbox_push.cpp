#include "sync/engine/outbox_push.h"

#include <algorithm>
#include <limits>
#include <optional>
#include <type_traits>
#include <utility>
#include <variant>

#include "orlix/core/log.h"
#include "orlix/core/uuid.h"
#include "orlix/db/connection_pool.h"
#include "orlix/db/repository/sync_local.h"
#include "orlix/db/transaction.h"
#include "orlix/json/convert.h"
#include "sync/domain/decoding.h"
#include "sync/domain/document_composers.h"
#include "sync/domain/unreadable_versions.h"
#include "sync/domain/unresolved_references.h"
#include "sync/engine/engine_failures.h"
#include "sync/engine/remote_pull.h"
#include "sync/engine/saturating_count.h"

namespace orlix::sync::engine {
namespace {

constexpr std::string_view kOutboxPushLogTarget = "orlix::sync::engine";

db::LocalSyncRepository repository_of(const SyncContext& context) { return db::LocalSyncRepository(*context.clock); }

// The row's stored envelope when it may be sent again as it is: made for this row, link, device and key epoch,
// and still valid. Damaged JSON is simply not reusable.
std::optional<SyncEnvelope> reusable_envelope(const SyncContext& context, const db::sync_outbox_item::Model& row,
                                              const db::sync_entity_link::Model& link, std::uint32_t key_epoch) {
  if (!row.idempotency_key || !row.envelope_json) return std::nullopt;
  auto envelope = json::from_text<SyncEnvelope>(*row.envelope_json);
  if (!envelope) return std::nullopt;
  const SyncHeader& header = envelope->header;
  const bool fits = header.object_id == row.object_id && domain::document_kind(row.kind) == header.kind &&
                    row.kind == link.kind && row.revision >= 0 &&
                    header.revision == static_cast<std::uint64_t>(row.revision) && header.device_id == context.device_id &&
                    header.key_epoch == key_epoch && envelope->validate();
  if (!fits) return std::nullopt;
  return std::move(*envelope);
}

// What became of one examined row: an envelope to send, or nothing to send this time.
using RowStep = EngineResult<std::optional<PreparedPush>>;

// The row's failure as a document no device could take; it waits for its next attempt like any failure.
RowStep refuse_document(db::Connection& conn, const SyncContext& context, const db::sync_outbox_item::Model& row) {
  log::warn(kOutboxPushLogTarget, "Sync document refused before sending object_id={} kind={}", row.object_id, row.kind);
  if (!repository_of(context).mark_outbox_failed(conn, context.account_scope, row.id, kInvalidDocumentError)) {
    return database_error();
  }
  return std::optional<PreparedPush>();
}

// Composes, checks and seals the row's document and stores the envelope on the row.
RowStep seal_row(db::Connection& conn, const SyncContext& context, const db::sync_outbox_item::Model& row,
                 db::sync_entity_link::Model link, const RootKey& root_key, std::uint32_t key_epoch) {
  const std::int64_t base_revision = link.last_synced_revision;
  auto document = domain::compose_document(conn, std::move(link), context.account_scope, context.local_user_id,
                                           *context.clock);
  if (!document && document.error().kind() == domain::SyncDomainError::Kind::InvalidRemoteObject) {
    return refuse_document(conn, context, row);
  }
  if (!document) return database_error();
  auto sealed = seal_document(context, root_key, key_epoch, *document, base_revision, row.revision);
  if (!sealed) return sealed.error();
  if (!*sealed) return refuse_document(conn, context, row);
  SyncEnvelope envelope = std::move(**sealed);
  const std::string envelope_json = json::to_text(envelope);
  if (!repository_of(context).store_prepared_envelope(conn, context.account_scope, row.id, uuid::new_v7(),
                                                      envelope_json)) {
    return database_error();
  }
  return std::optional<PreparedPush>(PreparedPush{row.object_id, std::move(envelope), row.id, row.revision});
}

RowStep prepare_row(db::Connection& conn, const SyncContext& context, const db::sync_outbox_item::Model& row,
                    const RootKey& root_key, std::uint32_t key_epoch) {
  const db::LocalSyncRepository repository = repository_of(context);
  auto link = repository.find_link_by_object_id(conn, context.account_scope, row.object_id);
  if (!link) return database_error();
  // Without a link the object is gone from this account; a newer queued revision supersedes this one.
  if (!*link || row.revision < (*link)->local_revision) {
    if (!repository.delete_outbox_item(conn, row.id)) return database_error();
    return std::optional<PreparedPush>();
  }
  if (auto envelope = reusable_envelope(context, row, **link, key_epoch)) {
    return std::optional<PreparedPush>(PreparedPush{row.object_id, std::move(*envelope), row.id, row.revision});
  }
  if ((row.idempotency_key || row.envelope_json) &&
      !repository.reset_prepared_envelope(conn, context.account_scope, row.id)) {
    return database_error();
  }
  return seal_row(conn, context, row, std::move(**link), root_key, key_epoch);
}

// A conflict with a version the pull has already gone past without taking it: its cursor is not beyond this
// device's pull cursor, yet the link has not synced its revision. A version the pull applied, rebased on or
// kept as a conflict leaves the link at its revision or an open conflict; what is left is a version no key
// of this device opened, set aside when it was pulled. No pull brings it again, so the row would meet it at
// every push: the object is queued again on top of it, as the pull does for what it sets aside. A row here
// still waiting for the object means its version has not been taken here yet, and any other conflict is the
// pull's to decide: those rows retry. True when the object was queued again.
EngineResult<bool> queue_over_passed_version(db::Connection& conn, const SyncContext& context,
                                             const PushConflict& conflict, std::int64_t pull_cursor) {
  if (conflict.cursor < 1 || conflict.cursor > pull_cursor) return false;
  if (conflict.server_revision > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return false;
  const auto server_revision = static_cast<std::int64_t>(conflict.server_revision);
  auto link = repository_of(context).find_link_by_object_id(conn, context.account_scope, conflict.object_id);
  if (!link) return database_error();
  if (!*link || (*link)->last_synced_revision >= server_revision) return false;
  const auto kind = domain::document_kind((*link)->kind);
  if (!kind) return false;
  auto waiting = domain::references_wait_for(conn, context.account_scope, conflict.object_id);
  if (!waiting) return database_error();
  if (*waiting) return false;
  const std::int64_t synced_revision = (*link)->last_synced_revision;
  auto queued = domain::queue_over_unreadable_version(conn, context.account_scope, conflict.object_id, *kind,
                                                      server_revision, *context.clock);
  if (!queued) return database_error();
  if (*queued) {
    conn.after_commit([object_id = conflict.object_id, kind = (*link)->kind, synced_revision, server_revision] {
      log::warn(kOutboxPushLogTarget,
                "Sync push met a version the pull went past unread, queued again over it object_id={} kind={} "
                "synced_revision={} server_revision={}",
                object_id, kind, synced_revision, server_revision);
    });
  }
  return *queued;
}

// Records a valid reply: the accepted rows and the failed ones, and the objects queued again over a version
// the pull went past, in one transaction. Returns what the push counts, and the accepted cursors.
EngineResult<PushCounts> record_push_reply(const SyncContext& context, const PushResponse& reply,
                                           std::span<const PendingPush> pending,
                                           std::vector<std::int64_t>& accepted_cursors) {
  const bool any_conflict = std::any_of(reply.results.begin(), reply.results.end(), [](const PushItemResult& r) {
    return std::holds_alternative<PushConflict>(r);
  });
  std::int64_t pull_cursor = 0;
  if (any_conflict) {
    auto stored = read_pull_cursor(context);
    if (!stored) return stored.error();
    pull_cursor = *stored;
  }
  auto conn = context.db->acquire();
  if (!conn) return database_error();
  auto tx = db::Transaction::begin_batch(**conn);
  if (!tx) return database_error();
  PushCounts counts;
  std::vector<db::PushOutcome> outcomes;
  outcomes.reserve(pending.size());
  for (std::size_t i = 0; i < pending.size(); ++i) {
    if (const auto* conflict = std::get_if<PushConflict>(&reply.results[i])) {
      auto queued = queue_over_passed_version(**conn, context, *conflict, pull_cursor);
      if (!queued) return queued.error();
      if (*queued) {
        counts.queued_again = saturating_add(counts.queued_again, 1);
      } else {
        // The service's version arrives through the pull, which decides about a conflict; this row retries.
        outcomes.emplace_back(db::FailedPush{pending[i].outbox_id, "conflict"});
      }
      continue;
    }
    const auto& [object_id, cursor] = std::visit(
        [](const auto& r) { return std::pair<const std::string&, std::int64_t>(r.object_id, r.cursor); },
        reply.results[i]);
    outcomes.emplace_back(db::AcknowledgedPush{pending[i].revision, object_id});
    accepted_cursors.push_back(cursor);
  }
  if (!repository_of(context).apply_push_outcomes(**conn, context.account_scope, outcomes) || !tx->commit()) {
    return database_error();
  }
  counts.accepted = accepted_cursors.size();
  return counts;
}

// Every item of a batch whose request failed gets that failure, with its retry delay.
void mark_batch_failed(const SyncContext& context, std::span<const PendingPush> pending, std::string_view code) {
  auto conn = context.db->acquire();
  if (!conn) return;
  auto marks = db::Transaction::begin(**conn);
  for (const PendingPush& item : pending) {
    // A row that vanished meanwhile has nothing left to record; the others still get their failure.
    (void)repository_of(context).mark_outbox_failed(**conn, context.account_scope, item.outbox_id, code);
  }
  if (marks) (void)marks->commit();
}

}  // namespace

EngineResult<std::optional<SyncEnvelope>> seal_document(const SyncContext& context, const RootKey& root_key,
                                                        std::uint32_t key_epoch,
                                                        const domain::ComposedDocument& document,
                                                        std::int64_t base_revision, std::int64_t revision) {
  if (revision < 0) return database_error();
  const SyncHeader header{
      .protocol_version = 1,
      .object_id = document.object_id,
      .kind = document.kind,
      .schema_version = 1,
      .base_revision = static_cast<std::uint64_t>(std::max<std::int64_t>(base_revision, 0)),
      .revision = static_cast<std::uint64_t>(revision),
      .key_epoch = key_epoch,
      .device_id = context.device_id,
      .modified_at = document.modified_at,
      .deleted = document.deleted,
  };
  // The receivers decode with the same rules; a document they would refuse would stop every page holding it.
  if (!domain::decode_remote_plaintext(header, document.plaintext)) return std::optional<SyncEnvelope>();
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(document.plaintext.data());
  auto payload = root_key.encrypt(header, std::span(bytes, document.plaintext.size()));
  if (!payload) return database_error();
  return std::optional<SyncEnvelope>(SyncEnvelope{header, std::move(*payload)});
}

domain::DocumentSealer sealer_for_queueing(const SyncContext& context, const RootKey& root_key,
                                           std::uint32_t key_epoch) {
  return [&context, &root_key, key_epoch](const domain::ComposedDocument& document,
                                          const db::sync_entity_link::Model& link) -> std::optional<std::string> {
    auto sealed = seal_document(context, root_key, key_epoch, document, link.last_synced_revision, link.local_revision);
    if (!sealed || !*sealed) return std::nullopt;
    return json::to_text(**sealed);
  };
}

EngineResult<PushCounts> push_outbox(const SyncContext& context, const RootKey& root_key, std::uint32_t key_epoch,
                                     OwnChanges* own) {
  std::vector<PreparedPush> batch;
  std::uint64_t batch_bytes = 0;
  std::int64_t last_id = 0;
  PushCounts pushed;
  // The rows examined for the batch being gathered are written in one transaction, committed before the batch
  // goes out: a request never carries an envelope whose row could still be undone, and it never holds a
  // connection of the pool.
  std::optional<db::ConnectionPool::Lease> conn;
  std::optional<db::Transaction> page;
  const auto commit_page = [&]() -> EngineResult<void> {
    Status committed = page ? page->commit() : ok();
    page.reset();
    conn.reset();
    if (!committed) return database_error();
    return {};
  };
  const auto send = [&]() -> EngineResult<void> {
    if (auto committed = commit_page(); !committed) return committed;
    auto counts = push_batch(context, std::exchange(batch, {}), own);
    batch_bytes = 0;
    if (!counts) return counts.error();
    pushed.accepted = saturating_add(pushed.accepted, counts->accepted);
    pushed.queued_again = saturating_add(pushed.queued_again, counts->queued_again);
    return {};
  };

  for (std::uint64_t examined = 0; examined < kMaxOutboxRowsPerPush; ++examined) {
    if (!conn) {
      auto leased = context.db->acquire();
      if (!leased) return database_error();
      conn.emplace(std::move(*leased));
      auto begun = db::Transaction::begin_batch(**conn);
      if (!begun) return database_error();
      page.emplace(std::move(*begun));
    }
    auto row = repository_of(context).next_due_outbox_item(**conn, context.account_scope, last_id);
    if (!row) return database_error();
    if (!*row) break;
    last_id = (*row)->id;
    auto step = prepare_row(**conn, context, **row, root_key, key_epoch);
    if (!step) {
      // The rows examined before stay as they were written, as when each was its own transaction.
      (void)commit_page();
      return step.error();
    }
    if (!*step) continue;
    const std::uint64_t size = (*step)->envelope.payload.ciphertext.size();
    if (!batch.empty() &&
        (batch.size() >= kMaxPushBatchItems || saturating_add(batch_bytes, size) > kMaxPushBatchCiphertextBytes)) {
      if (auto sent = send(); !sent) return sent.error();
    }
    batch.push_back(std::move(**step));
    batch_bytes = saturating_add(batch_bytes, size);
  }
  if (auto committed = commit_page(); !committed) return committed.error();
  if (!batch.empty()) {
    if (auto sent = send(); !sent) return sent.error();
  }
  return pushed;
}

EngineResult<std::uint64_t> count_refused_documents(const SyncContext& context) {
  auto conn = context.db->acquire();
  if (!conn) return database_error();
  auto refused = repository_of(context).count_outbox_failed_with(**conn, context.account_scope, kInvalidDocumentError);
  if (!refused) return database_error();
  return *refused;
}

EngineResult<PushCounts> push_batch(const SyncContext& context, std::vector<PreparedPush> batch,
                                    OwnChanges* own) {
  std::vector<PendingPush> pending;
  PushRequest request{.protocol_version = 1, .device_id = context.device_id, .idempotency_key = uuid::new_v7()};
  pending.reserve(batch.size());
  request.items.reserve(batch.size());
  for (PreparedPush& item : batch) {
    pending.push_back({std::move(item.object_id), item.outbox_id, item.revision});
    request.items.push_back(std::move(item.envelope));
  }

  // Without a signing identity the client would refuse to send; that is recorded like any failed request.
  auto reply = context.client.identity() == nullptr
                   ? Expected<PushResponse, SyncApiError>(SyncApiError(SyncApiError::Kind::InvalidResponse))
                   : context.client.send_request<PushResponse>(net::HttpMethod::Post, context.client.url("/push"),
                                                               json::to_text(request));
  if (!reply) {
    // A request given up because the application ends failed nothing: its rows stay as they were, due at the
    // next start (if the service took it meanwhile, the resent envelope is already applied there).
    if (!reply.error().given_up()) mark_batch_failed(context, pending, reply.error().code());
    return SyncEngineError(std::move(reply).error());
  }
  if (auto valid = validate_push_response(*reply, pending); !valid) return valid.error();

  std::vector<std::int64_t> accepted_cursors;
  auto counts = record_push_reply(context, *reply, pending, accepted_cursors);
  if (!counts) return counts.error();
  if (own != nullptr) {
    for (std::int64_t cursor : accepted_cursors) own->add(cursor);
  }
  return counts;
}

EngineResult<void> validate_push_response(const PushResponse& response, std::span<const PendingPush> pending) {
  if (response.protocol_version != 1 || response.latest_cursor < 0 || response.results.size() != pending.size()) {
    return invalid_response();
  }
  const std::int64_t latest = response.latest_cursor;
  for (std::size_t i = 0; i < pending.size(); ++i) {
    const bool valid = std::visit(
        [&](const auto& result) {
          if (result.object_id != pending[i].object_id) return false;
          if constexpr (std::is_same_v<std::decay_t<decltype(result)>, PushConflict>) {
            return result.cursor >= 0 && result.cursor <= latest;
          } else {
            return result.cursor >= 1 && result.cursor <= latest;
          }
        },
        response.results[i]);
    if (!valid) return invalid_response();
  }
  return {};
}

}  // namespace orlix::sync::engine
