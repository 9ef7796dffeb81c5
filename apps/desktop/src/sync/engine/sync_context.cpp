/*
 * Takes the signed-in account out of the application state, builds from it the context a sync
 * operation works with, and publishes that operation's progress. The owner key and generation
 * handed out by the first step are compared with the auth store again in the second, so an account
 * switched in between yields an error instead of a context. The context then carries both values
 * into the runtime status it publishes.
 */
#include "sync/engine/sync_context.h"

#include "app/app_state.h"
#include "contracts/account_session.h"
#include "auth_store/auth_store.h"
#include "cloud/cloud_client.h"
#include "orlix/sync/url_base64.h"
#include "sync/engine/device_identity.h"

namespace orlix::sync::engine {

std::optional<SyncAccount> current_sync_account(const app::AppState& state) {
  const auth::AuthStore& store = *state.auth_store();
  std::string owner_key = store.local_owner_key();
  if (owner_key == contracts::kSignedOutOwnerKey || !state.db()) return std::nullopt;
  return SyncAccount{std::move(owner_key), state.db(), store.clerk_session_generation(), state.sync_runtime()};
}

EngineResult<SyncContext> open_sync_context(const app::AppState& state, std::string_view expected_owner_key,
                                            std::uint64_t expected_generation) {
  const auth::AuthStore& store = *state.auth_store();
  // The token is asked for first, so a missing one gives NotAuthenticated even when the account
  // has changed too.
  auto token = store.get_access_token();
  if (!token) return SyncEngineError(SyncEngineError::Kind::NotAuthenticated);
  std::string owner_key = store.local_owner_key();
  if (owner_key == contracts::kSignedOutOwnerKey || !state.db()) {
    return SyncEngineError(SyncEngineError::Kind::NotAuthenticated);
  }
  // Either difference is enough: the expected owner key under generation 8 is refused when the
  // caller saw 7.
  if (owner_key != expected_owner_key || store.clerk_session_generation() != expected_generation) {
    return SyncEngineError(SyncEngineError::Kind::AccountChanged);
  }
  std::vector<std::string> aliases = store.local_owner_aliases();

  auto identity = load_device_identity(*state.db(), state.credentials(), owner_key);
  if (!identity) return identity.error();
  // Public key and device id are copied out here because the signing key is moved into the signer
  // below.
  const auto public_key = identity->signing_key.public_key();
  std::string device_id = identity->device_id;
  const cloud::CloudClient& cloud = state.cloud_client();
  auto signer = std::make_shared<const api::DeviceAuthIdentity>(
      api::DeviceAuthIdentity{identity->device_id, std::move(identity->signing_key)});
  // The credential store and both clocks are held as plain pointers, so what they point to must
  // outlive the context.
  return SyncContext{
      .client = api::SyncApiClient(cloud.base_url(), std::move(*token), cloud.http(), cloud.timeout(),
                                   std::move(signer), api::SigningSources{.clock = &state.clock()})
                    .ending_at(state.shutdown_token()),
      .account_scope = std::move(owner_key),
      .owner_aliases = std::move(aliases),
      .device_id = std::move(device_id),
      .auth_public_key = encode_url_base64(public_key),
      .data_folder = state.recordings_dir(),
      .runtime = state.sync_runtime(),
      .db = state.db(),
      .session_generation = expected_generation,
      .local_user_id = state.user().id,
      .credentials = state.credentials(),
      .clock = &state.clock(),
      .steady_clock = &state.steady_clock(),
      .shutdown = state.shutdown_token(),
  };
}

void publish_runtime_status(const SyncContext& context, SyncPhase phase, std::optional<std::string> error_code) {
  auto published = context.runtime->status().write();
  published->account_scope = context.account_scope;
  published->session_generation = context.session_generation;
  // Later phases keep the start time: Scanning at 10:00 followed by Pushing at 10:02 still shows
  // 10:00.
  if (!published->status.last_started_at || phase == SyncPhase::Scanning) {
    published->status.last_started_at = context.clock->now();
  }
  published->status.phase = phase;
  published->status.last_error_code = std::move(error_code);
}

}  // namespace orlix::sync::engine
