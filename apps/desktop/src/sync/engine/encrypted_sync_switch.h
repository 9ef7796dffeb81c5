// Switching encrypted sync on and off on this device. Enabling creates the account's first root key when the
// service holds no realm yet (or reuses the one the keyring holds), registers the device under it and records
// that sync is on; while the user has not confirmed that a new key's recovery code is saved, every enable hands
// that code back. Disabling records that sync is off and, when asked, forgets the key material, so that only
// the recovery code can bring the device back.
//   auto code = engine::enable_encrypted_sync(context, check);   // the code to show, or none
//   engine::disable_encrypted_sync(db, credentials, scope, engine::KeyRemoval::RemoveFromDevice);
// Nothing is written before the flags and the service's standing are known to allow it. Block on the network,
// the keyring and the database: call them from the blocking pool, under the account's lock and the operation
// mutex; the caller queues the activation sync once it has released both.
#pragma once

#include <optional>

#include "sync/engine/key_change_steps.h"

namespace orlix::sync::engine {

// The recovery code to show (a key created now, or one whose code is not yet confirmed as saved), or none.
// Database for unusable flags or a failed rebuild of fitness records; RecoveryRequired while a recovery is
// unfinished, when the service wants one, or when a realm exists and the keyring holds no key for it (which
// also clears a pending acknowledgement); the status' refusals (service_unavailable, device_revoked,
// rotation_not_ready); KeyStore; the registration's failure as map_recovery_registration_error gives it, a
// key created now and refused as another realm's being removed again; AccountChanged when `check` fails after
// the status call or after the registration (the registration's entries then stay).
EngineResult<std::optional<std::string>> enable_encrypted_sync(SyncContext& context, const SessionCheck& check);

enum class KeyRemoval { KeepOnDevice, RemoveFromDevice };

// Writes `enabled` "false"; with RemoveFromDevice, first refuses a rotation in progress (rotation_not_ready,
// nothing written), then discards a staged rotation, removes both keyring items and writes `key_configured`
// "false", the acknowledgement "false" and a recovery or bootstrap phase as "registering". Database for
// unusable flags; a failed sub-step leaves what ran before it.
EngineResult<void> disable_encrypted_sync(db::ConnectionPool& db, platform::CredentialStore* credentials,
                                          std::string_view account_scope, KeyRemoval removal);

}  // namespace orlix::sync::engine
