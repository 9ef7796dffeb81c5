/*
 * Settles the device's status, a half-done rotation and the root key before handing over to the
 * cycle, then adds the earlier pull's counts to the cycle's summary. The order is strict:
 * reconciliation may make the first status stale, the device's standing is judged on the status
 * that results, and the catch-up pull has to come before a staged key is adopted. A failing step
 * ends the session with its error.
 */
#include "sync/engine/sync_session.h"

#include "sync/engine/key_rotation.h"
#include "sync/engine/rotation_catch_up.h"
#include "sync/engine/rotation_reconciliation.h"
#include "sync/engine/saturating_count.h"
#include "sync/sync_endpoints.h"

namespace orlix::sync::engine {
namespace {

using Kind = SyncEngineError::Kind;

EngineResult<SyncStatusResponse> fetch_status(const SyncContext& context) {
  auto status = api::fetch_sync_status(context.client, context.device_id);
  if (!status) return SyncEngineError(std::move(status).error());
  return std::move(*status);
}

// A device the service revoked or that lost the realm's key keeps no rotation record: the rotation can no
// longer finish from here.
SyncEngineError standing_lost(const SyncContext& context, SyncEngineError error) {
  // A failure to read or discard the record replaces the error passed in; otherwise that error
  // comes back unchanged.
  auto record = read_rotation_record(*context.db, context.account_scope);
  if (!record) return record.error();
  if (record->present()) {
    auto discarded = discard_staged_rotation(*context.db, context.credentials, context.account_scope,
                                             Acknowledgement::Reset);
    if (!discarded) return discarded.error();
  }
  return error;
}

EngineResult<void> refuse_without_standing(const SyncStatusResponse& status) {
  if (!status.available) return SyncEngineError(SyncApiError(SyncApiError::Kind::TemporarilyUnavailable));
  if (status.device_revoked) return SyncEngineError(SyncApiError(SyncApiError::Kind::DeviceRevoked));
  // A device that owns the rotation passes even when the service says it needs recovery, because
  // the session can still resolve a key for it further on.
  if (status.device_requires_recovery && !status.rotation_owned_by_device) {
    return SyncEngineError(Kind::RecoveryRequired);
  }
  return {};
}

// The run's summary counts what the pull under the old key brought beside the cycle's own pull.
SyncSummary with_catch_up(SyncSummary summary, const PullSummary& caught_up) {
  // For example, 3 changes caught up and 5 from the cycle are reported as 8.
  summary.pulled = saturating_add(summary.pulled, caught_up.pulled);
  summary.conflicts = saturating_add(summary.conflicts, caught_up.conflicts);
  summary.fitness_changed = summary.fitness_changed || caught_up.fitness_changed;
  return summary;
}

}  // namespace

EngineResult<SyncSummary> run_sync_session(SyncContext& context, bool audio, const SyncCycle& cycle) {
  auto status = fetch_status(context);
  if (!status) {
    const SyncEngineError& failed = status.error();
    if (failed.is_remote(SyncApiError::Kind::DeviceRevoked) || failed.is_remote(SyncApiError::Kind::RecoveryRequired)) {
      return standing_lost(context, failed);
    }
    return status.error();
  }

  auto reconciled = reconcile_rotation(context, *status);
  if (!reconciled) return reconciled.error();
  if (*reconciled == StatusAfterReconciliation::Refetch) {
    // Replaces the status for the later steps, the cycle included, so that none of them acts on
    // what held before the reconciliation.
    status = fetch_status(context);
    if (!status) return status.error();
  }
  if (auto refused = refuse_without_standing(*status); !refused) return refused.error();

  auto caught_up = catch_up_before_key_adoption(context, *status);
  if (!caught_up) return caught_up.error();
  auto key = resolve_session_root_key(*context.db, context.credentials, context.account_scope, *status,
                                      StagedKeyUse::Adopt);
  if (!key) return key.error();
  // Success without a key means that none fits this status, which is kept apart from a lookup that
  // failed.
  if (!*key) return SyncEngineError(Kind::RecoveryRequired);
  auto summary = cycle(context, *status, **key, audio);  // the key is wiped when `key` goes
  if (!summary) return summary;
  return with_catch_up(std::move(*summary), *caught_up);
}

}  // namespace orlix::sync::engine
