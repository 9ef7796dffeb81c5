// The sync conflict commands: the open conflicts of the signed-in account, one with its documents, and its
// resolution followed by the same on-demand sync as sync_now.
#include <optional>
#include <string>
#include <vector>

#include "app/app_state.h"
#include "app/background_tasks.h"
#include "commands/all.h"
#include "commands/args.h"
#include "commands/blocking_command.h"
#include "commands/sync_frame.h"
#include "orlix/db/connection_pool.h"
#include "orlix/json/convert.h"
#include "orlix/sync/sync_resolution_reply.h"
#include "sync/engine/sync_conflicts.h"
#include "sync/engine/sync_run.h"
#include "sync/engine/sync_state.h"

namespace orlix::commands {
namespace {

namespace engine = orlix::sync::engine;

CommandError conflict_error(engine::ConflictFailure failure) {
  return CommandError(std::string(engine::conflict_failure_code(failure)));
}

// Runs `read` on a connection of the signed-in account, then checks the session generation once more.
template <class Read>
Reply read_conflicts(const CommandCall& call, Read read) {
  auto generation = sync::expected_generation_arg(call);
  if (!generation) return generation.error();
  if (auto refused = sync::refuse_outside_main_window(call)) return *refused;
  const app::AppState& state = *call.app.state;
  auto account = sync::command_account(state, *generation);
  if (!account) return account.error();
  auto conn = account->db->acquire();
  if (!conn) return conflict_error(engine::ConflictFailure::Database);
  auto found = read(**conn, *account);
  if (!found) return conflict_error(found.error());
  if (auto moved = sync::ensure_session_generation(state, *generation)) return *moved;
  return JsonText{json::to_text(*found)};
}

Reply list_sync_conflicts(const CommandCall& call) {
  return read_conflicts(call, [](db::Connection& conn, const sync::CommandAccount& account) {
    return engine::list_open_sync_conflicts(conn, account.owner_key);
  });
}

Reply get_sync_conflict(const CommandCall& call) {
  auto id = require_arg<std::int64_t>(call, "conflictId");
  if (!id) return id.error();
  return read_conflicts(call, [&](db::Connection& conn, const sync::CommandAccount& account) {
    return engine::load_sync_conflict(conn, account.owner_key, account.local_user_id, *id,
                                      call.app.state->clock());
  });
}

// The sync after a resolution, as sync_now runs it; skipped (both members null) while sync is off.
orlix::sync::SyncResolutionReply follow_up_sync(const CommandCall& call, const std::string& scope,
                                                std::uint64_t generation) {
  const app::AppState& state = *call.app.state;
  auto enabled = engine::sync_enabled(*state.db(), scope);
  if (!enabled || !*enabled) return {};
  auto summary = engine::run_locked_sync(state, std::nullopt, generation, /*audio=*/true);
  if (!summary) return {std::nullopt, std::string(summary.error().code())};
  sync::emit_fitness_update(call.app, *summary);
  return {std::move(*summary), std::nullopt};
}

Reply resolve_sync_conflict(const CommandCall& call) {
  auto id = require_arg<std::int64_t>(call, "conflictId");
  if (!id) return id.error();
  auto strategy = require_arg<engine::ConflictStrategy>(call, "strategy");
  if (!strategy) return strategy.error();
  auto snapshot = optional_arg<std::string>(call, "expectedLocalSnapshotSha256");
  if (!snapshot) return snapshot.error();
  auto generation = sync::expected_generation_arg(call);
  if (!generation) return generation.error();
  if (auto refused = sync::refuse_outside_main_window(call)) return *refused;
  const app::AppState& state = *call.app.state;
  auto account = sync::command_account(state, *generation);
  if (!account) return account.error();

  auto resolved = engine::resolve_conflict(state, account->owner_key, account->local_user_id, *generation,
                                           {*id, *strategy, std::move(*snapshot)});
  if (!resolved) return conflict_error(resolved.error());
  if (*strategy == engine::ConflictStrategy::UseRemote) {
    (void)call.app.platform.events.emit(app::kWorkoutsUpdatedEvent, json::Value());  // a refused emission is ignored
  }
  return JsonText{json::to_text(follow_up_sync(call, account->owner_key, *generation))};
}

}  // namespace

void register_sync_conflict_commands(CommandRegistry& registry) {
  // list_sync_conflicts {expectedAuthGeneration} -> the 100 newest open conflicts, without documents.
  registry.add("list_sync_conflicts", on_blocking_pool<list_sync_conflicts>);
  // get_sync_conflict {conflictId, expectedAuthGeneration} -> the conflict with both documents; "invalid_conflict".
  registry.add("get_sync_conflict", on_blocking_pool<get_sync_conflict>);
  // resolve_sync_conflict {conflictId, strategy, expectedLocalSnapshotSha256, expectedAuthGeneration}
  //   -> {sync, syncErrorCode} of the follow-up sync; "invalid_conflict", "conflict_changed".
  registry.add("resolve_sync_conflict", on_blocking_pool<resolve_sync_conflict>);
}

}  // namespace orlix::commands
