// Bringing back a device that another device revoked: it becomes a new device of the same account, with a new
// id and signing identity, the key of the recovery code the user typed, and a download from the start. The
// work runs in recorded stages, so a call after an interruption resumes where the last one stopped:
//   reset       `device_recovery_pending` "true": sync progress reset, outbox re-armed, new id chosen
//   identity    `device_auth_rotated` "true": the new signing identity is in the keyring
//   completed   both "false", phase "bootstrap", enabled, `pull_cursor` "0"
//   auto key = engine::parse_recovery_code(typed);                 // before any lock: a typo changes nothing
//   engine::recover_revoked_device(context, std::move(*key), check, purge);
// Blocks on the network, the keyring and the database: call it from the blocking pool under the account's lock
// and the operation mutex; the caller queues the activation sync once it has released both.
#pragma once

#include "orlix/sync/root_key.h"
#include "sync/engine/key_change_steps.h"

namespace orlix::sync::engine {

// Database for unusable flags; before the reset stage: the unsigned status' refusals (service_unavailable,
// rotation_not_ready), DeviceNotRevoked when the signed status says the device is in good standing, the
// purge's failure. Then the staged rotation's discard, the identity's failures, the status' refusals again,
// KeyStore, the registration's failure (RecoveryCodeMismatch for another realm's key; the stage stays), and
// AccountChanged from `check`. `context` signs with the new identity afterwards.
EngineResult<void> recover_revoked_device(SyncContext& context, RootKey key, const SessionCheck& check,
                                          const PurgeAssetTransfers& purge);

}  // namespace orlix::sync::engine
