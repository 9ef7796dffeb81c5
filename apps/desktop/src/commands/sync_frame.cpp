#include "commands/sync_frame.h"

#include "app/account_session.h"
#include "auth_store/auth_store.h"
#include "commands/args.h"
#include "sync/engine/fitness_update_event.h"

namespace orlix::commands::sync {

Outcome<std::uint64_t> expected_generation_arg(const CommandCall& call) {
  return require_arg<std::uint64_t>(call, kExpectedAuthGenerationArg);
}

std::optional<CommandError> refuse_outside_main_window(const CommandCall& call) {
  if (call.window_label == kMainWindowLabel) return std::nullopt;
  return CommandError(std::string(kMainWindowRequired));
}

std::optional<CommandError> ensure_session_generation(const app::AppState& state, std::uint64_t expected_generation) {
  if (state.auth_store()->clerk_session_generation() == expected_generation) return std::nullopt;
  return CommandError(std::string(kAccountChanged));
}

Outcome<CommandAccount> command_account(const app::AppState& state, std::uint64_t expected_generation) {
  const auth::AuthStore& store = *state.auth_store();
  std::string owner_key = store.local_owner_key();
  if (owner_key == app::kSignedOutOwnerKey) return CommandError(std::string(kNotAuthenticated));
  if (store.clerk_session_generation() != expected_generation) return CommandError(std::string(kAccountChanged));
  if (!state.db()) {
    return engine_error(orlix::sync::SyncEngineError(orlix::sync::SyncEngineError::Kind::Database));
  }
  return CommandAccount{std::move(owner_key), state.db(), state.user().id};
}

CommandError engine_error(orlix::sync::SyncEngineError error) { return CommandError(std::string(error.code())); }

void emit_fitness_update(app::AppHandle& app, const std::optional<orlix::sync::SyncSummary>& summary) {
  if (summary) orlix::sync::engine::announce_fitness_change(app.platform.events, *summary);
}

}  // namespace orlix::commands::sync
