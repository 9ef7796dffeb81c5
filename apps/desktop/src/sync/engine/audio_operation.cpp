/*
 * Collects, in a fixed order, what an audio operation needs, and returns the first failure as its
 * error. The account, generation and switch checks come before the lock, so a call they refuse
 * never takes it.
 */
#include "sync/engine/audio_operation.h"

#include "sync/engine/device_registration.h"
#include "sync/engine/root_keys.h"

namespace orlix::sync::engine {

EngineResult<AudioOperation> open_audio_operation(const app::AppState& state, std::uint64_t expected_generation,
                                                  SyncSwitch sync_switch) {
  auto account = current_sync_account(state);
  if (!account) return SyncEngineError(SyncEngineError::Kind::NotAuthenticated);
  if (account->session_generation != expected_generation) return SyncEngineError(SyncEngineError::Kind::AccountChanged);
  if (sync_switch == SyncSwitch::MustBeOn) {
    auto enabled = sync_enabled(*account->db, account->owner_key);
    if (!enabled) return enabled.error();
    if (!*enabled) return SyncEngineError(SyncEngineError::Kind::Disabled);
  }
  auto held = lock_sync_operation(state, account->owner_key);
  if (!held) return held.error();
  // The generation is passed again because the account could have changed between the first check
  // and taking the lock.
  auto context = open_sync_context(state, account->owner_key, expected_generation);
  if (!context) return context.error();
  auto key = load_root_key(context->credentials, account->owner_key);
  if (!key) return key.error();
  // An empty result is not a keyring failure: the read worked but found no key.
  if (!*key) return SyncEngineError(SyncEngineError::Kind::RecoveryRequired);
  if (auto registered = register_device_at_current_epoch(context->client, **key); !registered) {
    return registered.error();
  }
  // Until this move, held is a local, so an early return above releases the lock.
  return AudioOperation{std::move(*held), std::move(*context), std::move(**key)};
}

}  // namespace orlix::sync::engine
