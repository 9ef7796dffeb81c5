#include "sync/engine/sync_cycle.h"

#include <chrono>
#include <optional>
#include <string>

#include "orlix/db/connection_pool.h"
#include "orlix/db/repository/owner_scope.h"
#include "orlix/db/repository/sync_local.h"
#include "sync/domain/outbox.h"
#include "sync/engine/audio_uploads.h"
#include "sync/engine/bootstrap_phase.h"
#include "sync/engine/device_registration.h"
#include "sync/engine/key_change_steps.h"
#include "sync/engine/outbox_push.h"
#include "sync/engine/own_changes.h"
#include "sync/engine/remote_pull.h"
#include "sync/engine/replaced_assets.h"
#include "sync/engine/rotation_finalization.h"
#include "sync/engine/saturating_count.h"

namespace orlix::sync::engine {
namespace {

std::int64_t unix_seconds(const time::Clock& clock) {
  return std::chrono::duration_cast<std::chrono::seconds>(clock.now().time_since_epoch()).count();
}

// A bootstrap run when the account is in the phase already, or when the realm holds changes and this device
// has never pulled (no positive cursor): the phase is entered then.
EngineResult<bool> decide_bootstrap(const SyncContext& context, const SyncStateFlags& flags,
                                    const SyncStatusResponse& status) {
  if (flags.recovery_phase == RecoveryPhase::Bootstrap) return true;
  if (status.latest_cursor <= 0) return false;
  auto cursor = read_pull_cursor(context);
  if (!cursor) return cursor.error();
  if (*cursor > 0) return false;
  if (auto entered = enter_bootstrap_phase(*context.db, context.account_scope); !entered) return entered.error();
  return true;
}

// Once per epoch of a rotation this device owns: the local audio transfers are forgotten (their containers
// are sealed under the old key), the remote assets kept aside to be deleted once replaced, and every object is
// queued again, to be sealed under the new key.
EngineResult<void> prepare_rotation_once(const SyncContext& context, const SyncStatusResponse& status) {
  if (!status.rotation_owned_by_device) return {};
  auto prepared = read_state(*context.db, context.account_scope, state_key::kRotationPreparedEpoch);
  if (!prepared) return prepared.error();
  if (*prepared && parse_key_epoch(**prepared) == status.key_epoch) return {};
  auto conn = context.db->acquire();
  if (!conn) return database_error();
  if (auto forgotten = forget_remote_assets(**conn, context, ReplacedAssets::DeleteOnceReplaced); !forgotten) {
    return forgotten.error();
  }
  if (!db::LocalSyncRepository(*context.clock)
           .queue_all_for_key_change_once(**conn, context.account_scope, state_key::kRotationPreparedEpoch,
                                          std::to_string(status.key_epoch))) {
    return database_error();
  }
  return {};
}

// Registers at the realm's epoch (1 for a realm not created yet); the reply's epoch is the run's.
EngineResult<std::uint32_t> register_for_run(const SyncContext& context, const SyncStatusResponse& status,
                                             const RootKey& root_key) {
  std::uint32_t epoch = 1;
  if (status.realm_exists) {
    if (status.key_epoch == 0) return SyncEngineError(SyncApiError(SyncApiError::Kind::InvalidResponse));
    epoch = status.key_epoch;
  }
  auto registered = register_device(context.client, root_key, epoch);
  if (!registered) return registered.error();
  return registered->key_epoch;
}

// The changed rows queued in the outbox, sealed at once with `seal`.
EngineResult<void> queue_changed_rows(const SyncContext& context, const domain::DocumentSealer& seal) {
  auto conn = context.db->acquire();
  if (!conn) return database_error();
  if (!domain::prepare_outbox(**conn, context.account_scope, context.local_user_id,
                              {.clock = context.clock, .seal = seal})) {
    return database_error();
  }
  return {};
}

// Rows of older owner keys join the account, then the changed rows are queued in the outbox.
EngineResult<void> prepare_local_changes(const SyncContext& context, const domain::DocumentSealer& seal) {
  {
    auto conn = context.db->acquire();
    if (!conn) return database_error();
    if (!db::owner_scope::adopt_legacy_owner_keys(**conn, context.account_scope, context.owner_aliases)) {
      return database_error();
    }
  }
  return queue_changed_rows(context, seal);
}

// The audio step; the notes of recordings that now carry a remote asset are queued again with it.
EngineResult<assets::UploadBatchOutcome> upload_audio(const SyncContext& context, const SyncStatusResponse& status,
                                                      const RootKey& root_key, std::uint32_t epoch, bool audio) {
  auto outcome = upload_recordings_audio(context, status, root_key, epoch, audio);
  if (!outcome) return outcome.error();
  if (outcome->uploaded > 0) {
    if (auto queued = queue_changed_rows(context, sealer_for_queueing(context, root_key, epoch)); !queued) {
      return queued.error();
    }
  }
  return outcome;
}

// The bootstrap pull; a failure is counted for the phase's retry schedule before it is returned, but for a
// request given up because the application ends, after which the next start bootstraps at once.
EngineResult<PullSummary> pull_bootstrap(const SyncContext& context, const RootKey& root_key, std::uint32_t epoch) {
  auto pulled = pull_remote_changes(context, root_key, 0, epoch);
  if (!pulled) {
    if (!pulled.error().given_up() &&
        !record_failed_bootstrap(*context.db, context.account_scope, unix_seconds(*context.clock))) {
      return database_error();
    }
    return pulled.error();
  }
  if (pulled->caught_up) {
    if (auto left = leave_bootstrap_phase(*context.db, context.account_scope); !left) return left.error();
  }
  return pulled;
}

// The pull after the push, from the stored cursor or, when the changes right after it are this run's own
// pushes, from after them: those are held already at their revisions.
EngineResult<PullSummary> pull_from_stored_cursor(const SyncContext& context, const RootKey& root_key,
                                                  std::uint32_t epoch, const OwnChanges& own) {
  auto stored = read_pull_cursor(context);
  if (!stored) return stored.error();
  const std::int64_t from = own.end_of_run_after(*stored);
  if (from > *stored) {
    if (auto moved = write_state(*context.db, context.account_scope, state_key::kPullCursor, std::to_string(from));
        !moved) {
      return moved.error();
    }
  }
  return pull_remote_changes(context, root_key, from, epoch);
}

// The outbox rows left; a rotation is finalised only once they are sent.
EngineResult<std::uint64_t> count_queued(const SyncContext& context) {
  auto conn = context.db->acquire();
  if (!conn) return database_error();
  auto queued = db::LocalSyncRepository(*context.clock).count_outbox(**conn, context.account_scope);
  if (!queued) return database_error();
  return *queued;
}

// What the run leaves unsent: the outbox rows and the journal rows not prepared yet.
EngineResult<std::uint64_t> count_pending(const SyncContext& context) {
  auto conn = context.db->acquire();
  if (!conn) return database_error();
  auto pending = db::LocalSyncRepository(*context.clock).count_unsent(**conn, context.account_scope);
  if (!pending) return database_error();
  return *pending;
}

SyncSummary summary_of(std::uint64_t pushed, const PullSummary& pulled, std::uint64_t pending,
                       const time::Clock& clock, const assets::UploadBatchOutcome& audio = {}) {
  SyncSummary summary;
  summary.pushed = pushed;
  summary.audio_uploaded = audio.uploaded;
  summary.audio_failed = audio.failed;
  summary.audio_error_code = audio.error_code;
  summary.pulled = pulled.pulled;
  summary.conflicts = pulled.conflicts;
  summary.pending = pending;
  summary.fitness_changed = pulled.fitness_changed;
  summary.completed_at = clock.now();
  return summary;
}

}  // namespace

EngineResult<SyncSummary> run_sync_cycle(SyncContext& context, const SyncStatusResponse& status,
                                         const RootKey& root_key, bool audio) {
  auto flags = load_sync_flags(*context.db, context.account_scope);
  if (!flags) return flags.error();
  if (auto usable = check_sync_flags(*flags); !usable) return usable.error();
  auto bootstrap = decide_bootstrap(context, *flags, status);
  if (!bootstrap) return bootstrap.error();
  if (auto prepared = prepare_rotation_once(context, status); !prepared) return prepared.error();
  auto epoch = register_for_run(context, status, root_key);
  if (!epoch) return epoch.error();
  // A bootstrap applies received changes before the push, which can move a link's synced revision: its run
  // seals the documents when it pushes them.
  const domain::DocumentSealer seal =
      *bootstrap ? domain::DocumentSealer() : sealer_for_queueing(context, root_key, *epoch);
  if (auto prepared = prepare_local_changes(context, seal); !prepared) return prepared.error();

  std::optional<PullSummary> pulled;
  if (*bootstrap) {
    auto bootstrapped = pull_bootstrap(context, root_key, *epoch);
    if (!bootstrapped) return bootstrapped.error();
    pulled = *bootstrapped;
    if (!pulled->caught_up) {
      auto pending = count_pending(context);
      if (!pending) return pending.error();
      return summary_of(0, *pulled, *pending, *context.clock);
    }
  }

  auto audio_outcome = upload_audio(context, status, root_key, *epoch, audio);
  if (!audio_outcome) return audio_outcome.error();

  publish_runtime_status(context, SyncPhase::Pushing, std::nullopt);
  OwnChanges own;
  auto pushed = push_outbox(context, root_key, *epoch, &own);
  if (!pushed) return pushed.error();
  std::uint64_t queued_again = pushed->queued_again;
  if (!pulled) {
    auto fetched = pull_from_stored_cursor(context, root_key, *epoch, own);
    if (!fetched) return fetched.error();
    pulled = *fetched;
    queued_again = saturating_add(queued_again, pulled->queued_again);
  }
  // The objects queued again on top of a revision go in this run: by the pull (this device's own, whose reply
  // was lost, one that only repeats what was synced, or one set aside as sealed under an older key), or by the
  // push, over a version the pull had gone past unread.
  if (queued_again > 0) {
    auto again = push_outbox(context, root_key, *epoch, nullptr);
    if (!again) return again.error();
    pushed->accepted = saturating_add(pushed->accepted, again->accepted);
  }
  if (auto deleted = delete_replaced_assets(context); !deleted) return deleted.error();
  auto queued = count_queued(context);
  if (!queued) return queued.error();
  if (status.rotation_owned_by_device) {
    // Documents no receiver would take never leave; waiting for them would keep the rotation open for good.
    auto refused = count_refused_documents(context);
    if (!refused) return refused.error();
    if (*queued <= *refused) {
      if (auto finalized = finalize_key_rotation(context, status.key_epoch); !finalized) return finalized.error();
    }
  }
  auto pending = count_pending(context);
  if (!pending) return pending.error();
  return summary_of(pushed->accepted, *pulled, *pending, *context.clock, *audio_outcome);
}

}  // namespace orlix::sync::engine
