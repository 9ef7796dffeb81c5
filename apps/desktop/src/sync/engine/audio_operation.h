// The opening shared by the engine's audio operations (the audio switch, the download of a recording's audio,
// the deletion of its cloud copy): the signed-in account at the session generation the caller saw, encrypted
// sync switched on (unless the operation works without it), the account's lock file and the operation mutex,
// the sync context, the root key, and this device registered at the realm's current key epoch.
//   auto operation = engine::open_audio_operation(state, generation, SyncSwitch::MustBeOn);
//   if (!operation) return operation.error();          // not_authenticated, account_changed, disabled, sync_busy...
//   ... operation->context.client, *operation->root_key ...
// Everything it took is released when the AudioOperation goes, in this order: the root key is wiped, the
// operation mutex is released, then the lock file is closed. Blocks on the keyring, the database and the
// network: call it from the blocking pool.
#pragma once

#include <cstdint>
#include <optional>

#include "orlix/sync/root_key.h"
#include "sync/engine/sync_context.h"
#include "sync/engine/sync_operation_lock.h"
#include "sync/engine/sync_state.h"

namespace orlix::app {
class AppState;
}

namespace orlix::sync::engine {

enum class SyncSwitch { MustBeOn, MayBeOff };

struct AudioOperation {
  // Declared in taking order, so they are released in the reverse one.
  SyncOperationLock held;
  SyncContext context;
  RootKey root_key;
};

// NotAuthenticated without an account; AccountChanged for another session generation (also when the context
// no longer matches); Disabled when `sync_switch` asks for sync switched on and it is not (Database when that
// cannot be read); then the lock's, the context's and the registration's failures as they come; KeyStore when
// the keyring fails, RecoveryRequired when it holds no root key.
EngineResult<AudioOperation> open_audio_operation(const app::AppState& state, std::uint64_t expected_generation,
                                                  SyncSwitch sync_switch);

}  // namespace orlix::sync::engine
