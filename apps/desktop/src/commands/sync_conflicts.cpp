// The sync conflict commands: the open conflicts of the signed-in account, one with its documents, and its
// resolution followed by the same on-demand sync as sync_now.
#include <optional>
#include <string>

#include "commands/all.h"
#include "commands/args.h"
#include "commands/blocking_command.h"
#include "commands/sync_frame.h"
#include "orlix/json/convert.h"
#include "orlix/sync/sync_resolution_reply.h"
#include "sync/engine/account_conflicts.h"

namespace orlix::commands {
namespace {

namespace engine = orlix::sync::engine;

CommandError conflict_error(engine::ConflictFailure failure) {
  return CommandError(std::string(engine::conflict_failure_code(failure)));
}

// The conflict room's answer as the reply: its record as JSON, or its failure's code.
template <class T>
Reply conflict_reply(const engine::ConflictResult<T>& answered) {
  if (!answered) return conflict_error(answered.error());
  return records::JsonText{json::to_text(*answered)};
}

Reply list_sync_conflicts(const CommandCall& call) {
  auto generation = sync_frame::framed_generation(call);
  if (!generation) return generation.error();
  return conflict_reply(engine::list_account_sync_conflicts(*call.app.state, *generation));
}

Reply get_sync_conflict(const CommandCall& call) {
  auto id = require_arg<std::int64_t>(call, "conflictId");
  if (!id) return id.error();
  auto generation = sync_frame::framed_generation(call);
  if (!generation) return generation.error();
  return conflict_reply(engine::load_account_sync_conflict(*call.app.state, *generation, *id));
}

Reply resolve_sync_conflict(const CommandCall& call) {
  auto id = require_arg<std::int64_t>(call, "conflictId");
  if (!id) return id.error();
  auto strategy = require_arg<engine::ConflictStrategy>(call, "strategy");
  if (!strategy) return strategy.error();
  auto snapshot = optional_arg<std::string>(call, "expectedLocalSnapshotSha256");
  if (!snapshot) return snapshot.error();
  auto generation = sync_frame::framed_generation(call);
  if (!generation) return generation.error();
  return conflict_reply(
      engine::resolve_account_sync_conflict(call.app, *generation, {*id, *strategy, std::move(*snapshot)}));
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
