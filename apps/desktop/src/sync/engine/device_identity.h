// This device's signing identity for one account: the Ed25519 key in the keyring item of the device-auth
// service together with the device id, kept in step with the `device_id` state entry.
//   auto identity = engine::load_device_identity(db, credentials, scope);   // created on first use
//   if (!identity) return identity.error();                                // key_store or database
// Keyring failures and unreadable items are KeyStore, state failures Database. Block on the keyring and the
// database: call them from the blocking pool, under the account's sync lock (so one identity is created).
#pragma once

#include <string>
#include <string_view>

#include "orlix/sync/device_auth.h"
#include "sync/engine/sync_state.h"

namespace orlix::platform {
class CredentialStore;
}

namespace orlix::sync::engine {

struct DeviceIdentity {
  std::string device_id;
  DeviceSigningKey signing_key;
};

// The stored identity. With no item: a new version 7 id is stored as `device_id`, then a new identity is
// created under it. An item without an id (written before ids were kept) is rewritten with the id of
// ensure_device_id. An item with an id writes that id to `device_id`, except while a revoked-device recovery
// is pending and has not yet replaced the identity: the state already holds the new id then and is left alone.
EngineResult<DeviceIdentity> load_device_identity(db::ConnectionPool& db, platform::CredentialStore* credentials,
                                                  std::string_view account_scope);

// A new signing key from the system's random source, stored with `device_id` (which must be a UUID).
EngineResult<DeviceSigningKey> create_device_identity(platform::CredentialStore* credentials,
                                                      std::string_view account_scope, std::string_view device_id);

}  // namespace orlix::sync::engine
