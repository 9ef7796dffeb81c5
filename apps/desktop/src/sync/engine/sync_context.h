// The account a sync operation works for and what it works with. current_sync_account copies the signed-in
// account out of the state; open_sync_context checks that the account and its session are still the expected
// ones, loads (or creates) this device's identity and builds the signed client of the sync service.
//   auto account = engine::current_sync_account(*state);  if (!account) ...nobody signed in
//   auto context = engine::open_sync_context(*state, account->owner_key, account->session_generation);
//   engine::publish_runtime_status(*context, sync::SyncPhase::Scanning, std::nullopt);
// Nothing is held across a call: the state's services are asked one by one. open_sync_context blocks on the
// keyring and the database: call it from the blocking pool, under the account's lock and the operation mutex.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "app/sync_runtime.h"
#include "orlix/core/clock.h"
#include "orlix/core/steady_clock.h"
#include "orlix/sync/sync_status_records.h"
#include "sync/engine/sync_state.h"
#include "sync/sync_api_client.h"

namespace orlix::app {
class AppState;
}
namespace orlix::platform {
class CredentialStore;
}

namespace orlix::sync::engine {

struct SyncAccount {
  std::string owner_key;  // the account scope of every sync state entry and keyring item
  std::shared_ptr<db::ConnectionPool> db;
  std::uint64_t session_generation = 0;
  std::shared_ptr<app::SyncRuntime> runtime;
};

struct SyncContext {
  api::SyncApiClient client;  // signed with this device's identity
  std::string account_scope;
  std::vector<std::string> owner_aliases;
  std::string device_id;
  std::string auth_public_key;  // the identity's public key, unpadded base64url (43 characters)
  std::filesystem::path data_folder;
  std::shared_ptr<app::SyncRuntime> runtime;
  std::shared_ptr<db::ConnectionPool> db;
  std::uint64_t session_generation = 0;
  std::int64_t local_user_id = 0;
  platform::CredentialStore* credentials = nullptr;
  const time::Clock* clock = &time::system_clock();
  time::SteadyClock* steady_clock = &time::system_steady_clock();  // the state's: what the engine's waits sleep on
  std::stop_token shutdown;  // the state's: requested at shutdown, which ends every wait of the engine at once
};

// The signed-in account; none when nobody is signed in (or the state has no database).
std::optional<SyncAccount> current_sync_account(const app::AppState& state);

// NotAuthenticated without an access token or a signed-in account; AccountChanged when the owner key or the
// session generation is not the expected one; then the identity's failure (key_store, database) unchanged.
EngineResult<SyncContext> open_sync_context(const app::AppState& state, std::string_view expected_owner_key,
                                            std::uint64_t expected_generation);

// Records the phase and error code (none clears it) with the context's account and generation; the start time
// is set when none is recorded yet or the phase is Scanning. Never fails.
void publish_runtime_status(const SyncContext& context, SyncPhase phase, std::optional<std::string> error_code);

}  // namespace orlix::sync::engine
