// The key-store steps of the sync engine, each one blocking task of the blocking pool: it owns copies of its
// inputs (the account scope, a key) and releases them when it ends, key material wiped. Any failure is a
// KeyStoreError, which the engine reports as "key_store".
//   auto key = key_store::load_active_root_key_task(credentials, scope);     // on the blocking pool
#pragma once

#include <optional>
#include <string>

#include "orlix/core/expected.h"
#include "orlix/sync/device_auth.h"
#include "orlix/sync/key_store_error.h"
#include "orlix/sync/root_key.h"
#include "sync/key_store.h"

namespace orlix::sync::key_store {

Expected<std::optional<RootKey>, KeyStoreError> load_active_root_key_task(platform::CredentialStore& store,
                                                                          std::string account_scope);
Expected<std::optional<RootKey>, KeyStoreError> load_staged_root_key_task(platform::CredentialStore& store,
                                                                          std::string account_scope);
// Writes the active item and hands the key back; on failure the key is wiped.
Expected<RootKey, KeyStoreError> store_active_root_key_task(platform::CredentialStore& store,
                                                            std::string account_scope, RootKey key);
// Writes the staged item of a starting rotation.
Expected<void, KeyStoreError> stage_root_key_task(platform::CredentialStore& store, std::string account_scope,
                                                  RootKey key);
// Writes `key` (the staged key) as the active item, then removes the staged item; a failed write changes
// nothing, a failed removal leaves both items holding the new key.
Expected<void, KeyStoreError> promote_staged_root_key_task(platform::CredentialStore& store,
                                                           std::string account_scope, RootKey key);
Expected<void, KeyStoreError> discard_staged_root_key_task(platform::CredentialStore& store,
                                                           std::string account_scope);
// Removes the active item, then (only when that worked) the staged one.
Expected<void, KeyStoreError> delete_root_keys_task(platform::CredentialStore& store, std::string account_scope);
Expected<std::optional<LoadedDeviceIdentity>, KeyStoreError> load_device_identity_task(
    platform::CredentialStore& store, std::string account_scope);
Expected<void, KeyStoreError> save_device_identity_task(platform::CredentialStore& store, std::string account_scope,
                                                        std::string device_id, DeviceSigningKey signing_key);
// A new signing key from the random source, saved under `device_id`; the key is returned on success and
// wiped on failure.
Expected<DeviceSigningKey, KeyStoreError> create_device_identity_task(platform::CredentialStore& store,
                                                                      std::string account_scope,
                                                                      std::string device_id);
Expected<void, KeyStoreError> delete_device_identity_task(platform::CredentialStore& store,
                                                          std::string account_scope);

}  // namespace orlix::sync::key_store
