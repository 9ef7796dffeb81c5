/*
 * Gives the sign-in commands as data for the caller to run, and switches sync on in steps that
 * stop at the first failure, returned as text naming the step.
 */
#include "support/sync_device_setup.h"

#include "orlix/db/repository/sync_local.h"
#include "sync/engine/device_registration.h"
#include "sync/engine/root_keys.h"
#include "sync/engine/sync_context.h"

namespace orlix::sync::testing {

std::vector<SignInCall> sign_in_calls(std::string_view token) {
  // The token goes into the JSON unescaped, so it must hold no quote or backslash;
  // expectedGeneration 1 matches the first call's reply, ok:1.
  return {{"begin_clerk_session_sync", R"({"sessionId":"sess_1"})", "ok:1"},
          {"set_clerk_token", R"({"token":")" + std::string(token) + R"(","email":null,"expectedGeneration":1})",
           "ok:null"}};
}

std::optional<std::string> switch_sync_on(const app::AppState& state, platform::CredentialStore& credentials,
                                          std::string_view owner, RootKey root_key) {
  // The key is moved away here, so registration below uses the stored result.
  auto stored = engine::store_root_key(&credentials, owner, std::move(root_key));
  if (!stored) return "storing the root key: " + std::string(stored.error().code());
  auto context = engine::open_sync_context(state, owner, 1);
  if (!context) return "opening the sync context: " + std::string(context.error().code());
  if (auto registered = engine::register_device(context->client, *stored, 1); !registered) {
    return "registering the device: " + std::string(registered.error().code());
  }
  auto conn = state.db()->acquire();
  if (!conn) return "acquiring a connection: " + conn.error().to_string();
  // Written last: a failure above leaves both flags untouched, though a root key already stored is
  // not removed.
  const db::SyncStateEntry entries[] = {{"enabled", "true"}, {"key_configured", "true"}};
  if (auto set = db::LocalSyncRepository().set_states(**conn, owner, entries); !set) {
    return "switching sync on: " + set.error().to_string();
  }
  return std::nullopt;
}

}  // namespace orlix::sync::testing
