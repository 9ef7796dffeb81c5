// What every sync command shares: who may call it (the main window only), how it is bound to the sign-in
// session the front end saw (`expectedAuthGeneration`), how an engine failure becomes its error text (the
// failure's code alone), and the event after a run that changed workout data.
//   auto generation = sync::expected_generation_arg(call.call());  if (!generation) return call.answer(...);
//   if (auto refused = sync::refuse_outside_main_window(call.call())) return call.answer(*refused);
//   auto account = sync::command_account(*call.app().state, *generation);     // not_authenticated, account_changed
//   auto held = engine::lock_sync_operation(*call.app().state, account->owner_key);
//   if (!held) return call.answer(sync::engine_error(held.error()));           // sync_busy
// The checks only read the state; nothing here blocks, so they run on any thread.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "app/app_handle.h"
#include "commands/registry.h"
#include "orlix/sync/sync_engine_error.h"
#include "orlix/sync/sync_status_records.h"
#include "records/outcome.h"

namespace orlix::db {
class ConnectionPool;
}

namespace orlix::commands::sync {

inline constexpr std::string_view kMainWindowRequired = "main_window_required";
inline constexpr std::string_view kNotAuthenticated = "not_authenticated";
inline constexpr std::string_view kAccountChanged = "account_changed";
inline constexpr std::string_view kExpectedAuthGenerationArg = "expectedAuthGeneration";

// The signed-in account a sync command works for, copied out of the state.
struct CommandAccount {
  std::string owner_key;  // the account scope of the sync state
  std::shared_ptr<db::ConnectionPool> db;
  std::int64_t local_user_id = 0;
};

// The call's `expectedAuthGeneration`, an unsigned 64-bit integer; the dispatcher's argument error otherwise.
Outcome<std::uint64_t> expected_generation_arg(const CommandCall& call);

// "main_window_required" unless the call came from the window labelled "main"; none when it did.
std::optional<CommandError> refuse_outside_main_window(const CommandCall& call);

// "account_changed" when the session generation is no longer `expected_generation`; none when it is.
std::optional<CommandError> ensure_session_generation(const app::AppState& state, std::uint64_t expected_generation);

// The signed-in account: "not_authenticated" when nobody is signed in, "account_changed" when the session
// generation is not `expected_generation`, "database" when the state has no database.
Outcome<CommandAccount> command_account(const app::AppState& state, std::uint64_t expected_generation);

// The command error of an engine failure: its code, such as "sync_busy", "offline" or "audio_io".
CommandError engine_error(orlix::sync::SyncEngineError error);

// Emits "workouts-updated" (payload null) when a summary is given and its fitnessChanged is set.
void emit_fitness_update(app::AppHandle& app, const std::optional<orlix::sync::SyncSummary>& summary);

}  // namespace orlix::commands::sync
