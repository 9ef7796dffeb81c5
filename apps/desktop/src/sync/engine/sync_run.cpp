/*
 * Carries a sync run from the caller's expectations about the account down to the published
 * outcome. The user's request and the background step both go through run_locked_sync, which
 * checks the account and the enabled flag, takes the lock, opens the context and then either
 * finishes a pending erasure or calls run_sync. run_sync brackets the session with status updates:
 * scanning before it, then idle, offline or error. A failure ahead of run_sync, such as a held
 * lock file, goes back to the caller without those updates.
 */
#include "sync/engine/sync_run.h"

#include <chrono>

#include "app/app_handle.h"
#include "app/app_state.h"
#include "orlix/db/connection_pool.h"
#include "sync/domain/fitness_derivations.h"
#include "sync/engine/cloud_erasure.h"
#include "sync/engine/fitness_update_event.h"
#include "sync/engine/outbox_push.h"
#include "sync/engine/sync_cycle.h"
#include "sync/engine/sync_operation_lock.h"
#include "sync/engine/sync_session.h"

namespace orlix::sync::engine {
namespace {

using Kind = SyncEngineError::Kind;

// An absent expectation matches anything, so with both absent the only requirement is that
// somebody is signed in.
EngineResult<SyncAccount> expected_account(const app::AppState& state,
                                           const std::optional<std::string>& expected_owner_key,
                                           std::optional<std::uint64_t> expected_generation) {
  auto account = current_sync_account(state);
  if (!account) return SyncEngineError(Kind::NotAuthenticated);
  if ((expected_owner_key && *expected_owner_key != account->owner_key) ||
      (expected_generation && *expected_generation != account->session_generation)) {
    return SyncEngineError(Kind::AccountChanged);
  }
  return std::move(*account);
}

// False while the account waits in the bootstrap phase for a retry time that is still ahead.
EngineResult<bool> bootstrap_due(const app::AppState& state, const SyncAccount& account) {
  auto phase = read_state(*account.db, account.owner_key, state_key::kRecoveryPhase);
  if (!phase) return phase.error();
  const std::string text = phase->value_or("");
  if (text.empty() || text == "registering") return true;
  // An unknown phase is an error rather than due, so state that cannot be understood does not
  // start a background run.
  if (text != "bootstrap") return database_error();
  auto retry_at = read_state(*account.db, account.owner_key, state_key::kBootstrapRetryAt);
  if (!retry_at) return retry_at.error();
  // The retry time is stored as seconds since the epoch. A missing or unparsable one becomes 0,
  // which has long passed, so it cannot hold the bootstrap back for good. With now at 1000, a due
  // time of 1000 runs and 1001 waits.
  const std::int64_t due = parse_state_int64(retry_at->value_or("")).value_or(0);
  const auto now = std::chrono::duration_cast<std::chrono::seconds>(state.clock().now().time_since_epoch()).count();
  return due <= now;
}

EngineResult<bool> rebuild_fitness_if_dirty(const SyncContext& context) {
  auto conn = context.db->acquire();
  if (!conn) return database_error();
  auto rebuilt = domain::rebuild_fitness_derivations_if_dirty(**conn, context.account_scope, context.local_user_id,
                                                             *context.clock);
  if (!rebuilt) return database_error();
  return *rebuilt;
}

// The service could not be reached, by the engine's own requests or an audio transfer's, whatever the network
// fault: the status shows the sync as offline rather than failed.
bool service_unreachable(const SyncEngineError& error) {
  if (error.is_remote(SyncApiError::Kind::Network)) return true;
  const auto audio = error.audio();
  return audio && audio->api() && audio->api()->kind() == SyncApiError::Kind::Network;
}

// Idle after a completed run; a run that left documents held back as refused names that refusal as its
// error, so a change that can never be sent is not silent.
void publish_completion(const SyncContext& context, const SyncSummary& summary, std::uint64_t refused) {
  auto published = context.runtime->status().write();
  published->account_scope = context.account_scope;
  published->session_generation = context.session_generation;
  published->status.phase = SyncPhase::Idle;
  // Clears the code an earlier failed run left; the next line sets one again only when documents
  // were refused, and the phase stays idle even then.
  published->status.last_error_code.reset();
  if (refused > 0) published->status.last_error_code = std::string(kInvalidDocumentError);
  published->status.last_completed_at = summary.completed_at;
}

}  // namespace

EngineResult<std::optional<SyncSummary>> background_sync_step(const app::AppState& state,
                                                              const std::optional<std::string>& expected_owner_key,
                                                              std::optional<std::uint64_t> expected_generation) {
  auto account = expected_account(state, expected_owner_key, expected_generation);
  if (!account) return account.error();
  auto enabled = sync_enabled(*account->db, account->owner_key);
  if (!enabled) return enabled.error();
  if (!*enabled) return std::optional<SyncSummary>();
  auto due = bootstrap_due(state, *account);
  if (!due) return due.error();
  if (!*due) return std::optional<SyncSummary>();
  // The generation just checked is passed on even when the caller gave none, so a new sign-in
  // between the two checks ends in AccountChanged instead of syncing a session whose due time was
  // never looked at.
  auto summary = run_locked_sync(state, expected_owner_key, account->session_generation, /*audio=*/false);
  if (!summary) return summary.error();
  return std::optional<SyncSummary>(std::move(*summary));
}

EngineResult<SyncSummary> run_requested_sync(app::AppHandle& app, std::uint64_t expected_generation) {
  auto summary = run_locked_sync(*app.state, std::nullopt, expected_generation, /*audio=*/true);
  // run_locked_sync has returned by now, so the lock file and the mutex are already released when
  // the change is announced.
  if (summary) announce_fitness_change(app.platform.events, *summary);
  return summary;
}

EngineResult<SyncSummary> run_locked_sync(const app::AppState& state,
                                          const std::optional<std::string>& expected_owner_key,
                                          std::optional<std::uint64_t> expected_generation, bool audio) {
  auto account = expected_account(state, expected_owner_key, expected_generation);
  if (!account) return account.error();
  auto enabled = sync_enabled(*account->db, account->owner_key);
  if (!enabled) return enabled.error();
  if (!*enabled) return SyncEngineError(Kind::Disabled);

  auto held = lock_sync_operation(state, account->owner_key);
  if (!held) return held.error();
  // Waiting for the mutex can take as long as another operation does, and the session may change
  // meanwhile. The context is therefore opened for the owner key and generation read before the
  // wait, and its scope is compared once more.
  auto context = open_sync_context(state, account->owner_key, account->session_generation);
  if (!context) return context.error();
  if (context->account_scope != account->owner_key) return SyncEngineError(Kind::AccountChanged);
  auto erasing = state_flag(*context->db, context->account_scope, state_key::kCloudErasurePending);
  if (!erasing) return erasing.error();
  if (*erasing) return finish_pending_erasure(*context);  // instead of syncing; ends with disabled
  return run_sync(*context, audio);
}

EngineResult<SyncSummary> run_sync(SyncContext& context, bool audio) {
  publish_runtime_status(context, SyncPhase::Scanning, std::nullopt);
  std::uint64_t refused = 0;
  // The lambda gathers the failures of all steps into one result, so an early return inside it
  // still reaches the single place below that publishes the outcome. Without it, a failing step
  // could leave the status at scanning.
  auto summary = [&]() -> EngineResult<SyncSummary> {
    if (auto rebuilt = rebuild_fitness_if_dirty(context); !rebuilt) return rebuilt.error();
    auto completed = run_sync_session(context, audio, run_sync_cycle);
    if (!completed) return completed;
    // Counted after the session so that refusals from this run are included. A failed count turns
    // the whole run into an error even though the session completed.
    auto held_back = count_refused_documents(context);
    if (!held_back) return held_back.error();
    refused = *held_back;
    return completed;
  }();
  if (!summary) {
    const SyncPhase phase = service_unreachable(summary.error()) ? SyncPhase::Offline : SyncPhase::Error;
    publish_runtime_status(context, phase, std::string(summary.error().code()));
    return summary.error();
  }
  publish_completion(context, *summary, refused);
  return summary;
}

}  // namespace orlix::sync::engine
