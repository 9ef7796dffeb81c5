/*
 * Fetches pages of changes, validates them and commits them with their cursor, or hands a cursor
 * of 0 to the bootstrap. pull_pages_after drives the loop: request, check, apply, then move the
 * cursor from which the next request and check both start. Applying a page only reports that
 * fitness data changed, so the loop rebuilds the derivations once, before it acknowledges. An
 * error returns at once, so the rebuild and the acknowledgement are reached only when every
 * fetched page was committed.
 */
#include "sync/engine/remote_pull.h"

#include <algorithm>

#include "orlix/db/connection_pool.h"
#include "orlix/db/repository/sync_local.h"
#include "orlix/db/transaction.h"
#include "orlix/json/convert.h"
#include "sync/domain/fitness_derivations.h"
#include "sync/engine/bootstrap_pull.h"
#include "sync/engine/engine_failures.h"
#include "sync/engine/saturating_count.h"
#include "sync/sync_endpoints.h"

namespace orlix::sync::engine {
EngineResult<void> rebuild_pulled_fitness_derivations(const SyncContext& context) {
  auto conn = context.db->acquire();
  if (!conn) return database_error();
  if (!domain::rebuild_fitness_derivations(**conn, context.account_scope, context.local_user_id, *context.clock)) {
    return database_error();
  }
  return {};
}

PullRequest pull_page_request(const SyncContext& context, std::int64_t cursor) {
  return PullRequest{.protocol_version = 1, .device_id = context.device_id, .after_cursor = cursor,
                     .limit = kPullPageLimit};
}

EngineResult<void> check_pulled_page(const PullResponse& page, std::int64_t after_cursor) {
  if (page.protocol_version != 1 || page.changes.size() > kPullPageLimit) return invalid_response();
  if (page.changes.empty()) {
    // An empty page that announced more would make the loop ask again from the same cursor and get
    // nowhere.
    if (page.has_more || page.next_cursor != after_cursor) return invalid_response();
    return {};
  }
  std::uint64_t ciphertext_bytes = 0;
  std::int64_t previous = after_cursor;
  for (const CursorEnvelope& change : page.changes) {
    // Gaps are fine, repeats and steps back are not: after cursor 40, the cursors 41 and 45 pass,
    // while 40 or a second 41 is refused.
    if (change.cursor <= previous) return invalid_response();
    previous = change.cursor;
    const std::uint64_t size = change.envelope.payload.ciphertext.size();
    // Compares with the room left instead of adding first, so the sum cannot wrap;
    // ciphertext_bytes never exceeds the limit, so the subtraction cannot either. With 25,165,800
    // bytes counted, 24 are left and a text of 25 is refused.
    if (size > kMaxPullPageCiphertextBytes - ciphertext_bytes) return invalid_response();
    ciphertext_bytes += size;
  }
  // A next cursor beyond the last change would make the following request skip whatever lies
  // between.
  if (page.next_cursor != previous) return invalid_response();
  return {};
}

EngineResult<PullSummary> pull_remote_changes(const SyncContext& context, const RootKey& root_key,
                                              std::int64_t cursor, std::uint32_t key_epoch) {
  if (cursor == 0) return bootstrap_pull_and_apply(context, root_key, key_epoch);
  return pull_pages_after(context, root_key, cursor, key_epoch);
}

EngineResult<std::int64_t> read_pull_cursor(const SyncContext& context) {
  auto stored = read_state(*context.db, context.account_scope, state_key::kPullCursor);
  if (!stored) return stored.error();
  if (!*stored) return std::int64_t{0};
  // Unreadable text and negative numbers both end as 0, the value that pull_remote_changes answers
  // with a bootstrap.
  return std::max<std::int64_t>(parse_state_int64(**stored).value_or(0), 0);
}

EngineResult<PullSummary> pull_pages_after(const SyncContext& context, const RootKey& root_key, std::int64_t cursor,
                                           std::uint32_t key_epoch) {
  PullSummary summary;
  // Counting starts at 1 so that the number includes the page in hand: the tenth page is still
  // applied before the loop stops.
  for (std::size_t pages = 1;; ++pages) {
    publish_runtime_status(context, SyncPhase::Pulling, std::nullopt);
    auto page = api::pull_changes(context.client, pull_page_request(context, cursor));
    if (!page) return SyncEngineError(std::move(page).error());
    if (auto checked = check_pulled_page(*page, cursor); !checked) return checked.error();
    publish_runtime_status(context, SyncPhase::Applying, std::nullopt);
    auto outcome =
        apply_pulled_page(context, root_key, key_epoch, page->changes, /*rebuild_now=*/false, page->next_cursor);
    if (!outcome) return outcome.error();
    summary.pulled = saturating_add(summary.pulled, page->changes.size());
    summary.conflicts = saturating_add(summary.conflicts, outcome->conflicts);
    summary.refused = saturating_add(summary.refused, outcome->refused);
    summary.queued_again = saturating_add(summary.queued_again, outcome->queued_again);
    summary.set_aside = saturating_add(summary.set_aside, outcome->set_aside);
    summary.fitness_changed = summary.fitness_changed || outcome->fitness_changed;
    // Moves only after the page is committed, so this value and the stored cursor agree.
    cursor = page->next_cursor;
    if (!page->has_more) {
      summary.caught_up = true;
      break;
    }
    // Reached only while the service has more, so caught_up stays false and the caller can tell
    // that changes wait.
    if (pages == kMaxPullPagesPerCall) break;
  }
  if (summary.fitness_changed) {
    if (auto rebuilt = rebuild_pulled_fitness_derivations(context); !rebuilt) return rebuilt.error();
  }
  if (auto acknowledged = ack_cursor(context, cursor); !acknowledged) return acknowledged.error();
  return summary;
}

EngineResult<domain::RemoteApplyOutcome> apply_pulled_page(const SyncContext& context, const RootKey& root_key,
                                                           std::uint32_t key_epoch,
                                                           std::span<const CursorEnvelope> page, bool rebuild_now,
                                                           std::optional<std::int64_t> reached_cursor) {
  auto conn = context.db->acquire();
  if (!conn) return database_error();
  // A batch: each record's write is a savepoint of the page's one transaction.
  auto tx = db::Transaction::begin_batch(**conn);
  if (!tx) return database_error();
  // The rebuild is held back here whatever the caller asked for; rebuild_now is honoured after the
  // commit.
  auto outcome = domain::apply_remote_envelope(**conn, context.account_scope, context.local_user_id, page, root_key,
                                               key_epoch, /*rebuild_now=*/false, {}, *context.clock,
                                               context.device_id);
  if (!outcome) {
    using Kind = domain::SyncDomainError::Kind;
    const Kind kind = outcome.error().kind();
    // Both kinds arise on this device, so they are not reported as a bad reply from the service.
    if (kind == Kind::Database || kind == Kind::LocalStateChanged) return database_error();
    return invalid_response();
  }
  if (reached_cursor) {
    if (!db::LocalSyncRepository(*context.clock)
             .set_state(**conn, context.account_scope, state_key::kPullCursor, std::to_string(*reached_cursor))) {
      return database_error();
    }
  }
  if (!tx->commit()) return database_error();
  // The apply counts refused records apart from conflicts: 2 conflicts and 1 refused leave here as
  // 3 conflicts, with refused still 1.
  outcome->conflicts = saturating_add(outcome->conflicts, outcome->refused);
  if (rebuild_now && outcome->fitness_changed &&
      !domain::rebuild_fitness_derivations(**conn, context.account_scope, context.local_user_id, *context.clock)) {
    return database_error();
  }
  return *outcome;
}

EngineResult<void> ack_cursor(const SyncContext& context, std::int64_t cursor) {
  if (auto stored = write_state(*context.db, context.account_scope, state_key::kPullCursor, std::to_string(cursor));
      !stored) {
    return stored.error();
  }
  if (context.client.identity() == nullptr) return invalid_response();
  const SyncAckRequest request{.protocol_version = 1, .device_id = context.device_id, .cursor = cursor};
  auto reply = context.client.send_request<SyncAckResponse>(net::HttpMethod::Post, context.client.url("/ack"),
                                                            json::to_text(request));
  if (!reply) return SyncEngineError(std::move(reply).error());
  // A service that is already further on is accepted: for cursor 45, replies of 45 and 60 pass and
  // 44 does not.
  if (reply->protocol_version != 1 || reply->ack_cursor < cursor) return invalid_response();
  return {};
}

}  // namespace orlix::sync::engine
