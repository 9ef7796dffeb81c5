// The recovery code as the user meets it: revealed on request, confirmed as saved, and typed on a device that
// lacks the account's key. While a rotation this device started waits for its new code to be saved, the code
// in question is the rotation key's; otherwise it is the root key's.
//   auto code = engine::recovery_code_to_reveal(db, credentials, scope, check);   // after the user confirmed
//   engine::import_recovery_code(context, typed_code, check, purge);
// Codes reach only the caller; every key and code text held here is wiped on every path. Block on the
// keyring, the database and (import) the network: call them from the blocking pool under the account's lock
// (import and acknowledge under the operation mutex too); the caller queues the activation sync after import.
#pragma once

#include <string>
#include <string_view>

#include "orlix/sync/root_key.h"
#include "sync/engine/key_change_steps.h"

namespace orlix::sync::engine {

// The key of a typed code; RecoveryCodeMismatch for any text that is not a valid code.
EngineResult<RootKey> parse_recovery_code(std::string_view text);

// The code of the key in question. RotationNotReady when a rotation is recorded and its code is already saved;
// RecoveryRequired when the device holds no such key; AccountChanged when `check` fails after the keyring was
// read. Writes nothing.
EngineResult<std::string> recovery_code_to_reveal(db::ConnectionPool& db, platform::CredentialStore* credentials,
                                                  std::string_view account_scope, const SessionCheck& check);

// Writes the acknowledgement "false" once the device proves it holds the key in question. RotationNotReady
// when no acknowledgement is pending; RecoveryRequired without the key; AccountChanged from `check`.
EngineResult<void> acknowledge_recovery_code_saved(db::ConnectionPool& db, platform::CredentialStore* credentials,
                                                   std::string_view account_scope, const SessionCheck& check);

// Installs the key of `code` and registers the device with it. A device the service does not know, one it
// wants recovered, or one left "registering" must register afresh: it is marked "registering" and disabled
// before the code is read and, once registered, restarts its download from cursor 0 in the bootstrap phase
// with its outbox re-armed and its local audio transfers gone (`purge`). KeyAlreadyConfigured for a device
// that holds a key and need not register; RecoveryCodeMismatch for a malformed code or a key of another realm
// (the keyring then holds the previous key again, or none); the status' refusals; AccountChanged from `check`.
EngineResult<void> import_recovery_code(SyncContext& context, std::string_view code, const SessionCheck& check,
                                        const PurgeAssetTransfers& purge);

}  // namespace orlix::sync::engine
