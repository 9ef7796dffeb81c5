/*
 * Gives the front end the sync conflicts of the signed-in account and applies its resolutions.
 * Each call first gets the account for the session generation the caller saw. The two reads then
 * share read_account_conflicts, which checks the generation again afterwards; a resolution passes
 * the generation on to resolve_conflict and then tries a sync, whose outcome is reported inside
 * the reply.
 */
#include "sync/engine/account_conflicts.h"

#include <string>
#include <utility>

#include "app/app_handle.h"
#include "app/background_tasks.h"
#include "orlix/db/connection_pool.h"
#include "sync/engine/session_account.h"
#include "sync/engine/sync_run.h"

namespace orlix::sync::engine {
namespace {

// The account checks fail only as NotAuthenticated, AccountChanged or Database.
ConflictFailure conflict_failure_of(const SyncEngineError& error) {
  // Any kind without a case of its own is reported as Database, so a new account failure that the
  // front end should tell apart needs a case here.
  switch (error.kind()) {
    case SyncEngineError::Kind::NotAuthenticated: return ConflictFailure::NotAuthenticated;
    case SyncEngineError::Kind::AccountChanged: return ConflictFailure::AccountChanged;
    default: return ConflictFailure::Database;
  }
}

ConflictResult<SyncAccount> conflict_account(const app::AppState& state, std::uint64_t expected_generation) {
  auto account = signed_in_sync_account(state, expected_generation);
  if (!account) return conflict_failure_of(account.error());
  return std::move(*account);
}

// Runs `read` on a connection of the account, then checks the session generation once more.
template <class Read>
auto read_account_conflicts(const app::AppState& state, std::uint64_t expected_generation, Read read)
    -> decltype(read(std::declval<db::Connection&>(), std::declval<const SyncAccount&>())) {
  // The generation is checked before and after the read. If the caller saw 7 and the session moves
  // to 8 while `read` runs, the result is dropped and AccountChanged returned, so data of the
  // former session is not shown in the new one. A failure of the read itself is returned first, as
  // it is.
  auto account = conflict_account(state, expected_generation);
  if (!account) return account.error();
  auto conn = account->db->acquire();
  if (!conn) return ConflictFailure::Database;
  auto found = read(**conn, *account);
  if (!found) return found.error();
  if (!ensure_session_generation(state, expected_generation)) return ConflictFailure::AccountChanged;
  return found;
}

SyncResolutionReply follow_up_sync(app::AppHandle& app, const SyncAccount& account) {
  auto enabled = sync_enabled(*account.db, account.owner_key);
  if (!enabled || !*enabled) return {};
  auto summary = run_requested_sync(app, account.session_generation);
  // The resolution is already done at this point, so a failed sync is put in the reply as its code
  // and does not turn the call into a failure.
  if (!summary) return {std::nullopt, std::string(summary.error().code())};
  return {std::move(*summary), std::nullopt};
}

}  // namespace

ConflictResult<std::vector<SyncConflictResponse>> list_account_sync_conflicts(const app::AppState& state,
                                                                              std::uint64_t expected_generation) {
  return read_account_conflicts(state, expected_generation, [](db::Connection& conn, const SyncAccount& account) {
    return list_open_sync_conflicts(conn, account.owner_key);
  });
}

ConflictResult<SyncConflictResponse> load_account_sync_conflict(const app::AppState& state,
                                                                std::uint64_t expected_generation,
                                                                std::int64_t conflict_id) {
  // Capturing by reference is fine because `read` runs before this call returns.
  return read_account_conflicts(state, expected_generation, [&](db::Connection& conn, const SyncAccount& account) {
    return load_sync_conflict(conn, account.owner_key, state.user().id, conflict_id, state.clock());
  });
}

ConflictResult<SyncResolutionReply> resolve_account_sync_conflict(app::AppHandle& app,
                                                                  std::uint64_t expected_generation,
                                                                  const ConflictResolutionRequest& request) {
  const app::AppState& state = *app.state;
  auto account = conflict_account(state, expected_generation);
  if (!account) return account.error();
  if (auto resolved = resolve_conflict(state, account->owner_key, state.user().id, expected_generation, request);
      !resolved) {
    return resolved.error();
  }
  // Announced before the sync starts, so listeners hear of the replaced data even if the sync then
  // fails. Other strategies emit nothing here.
  if (request.strategy == ConflictStrategy::UseRemote) {
    (void)app.platform.events.emit(app::kWorkoutsUpdatedEvent, json::Value());  // a refused emission is ignored
  }
  return follow_up_sync(app, *account);
}

}  // namespace orlix::sync::engine
