/*
 * Binds the generic key-store calls to fixed service names, so that callers choose an active key,
 * a staged key or a device identity by function and not by string. A rotation runs through stage,
 * then either promote or discard; the tasks keep no state between them, so the caller carries the
 * key from one to the next. Tasks with two steps stop at the first failure and do not undo what
 * was already done.
 */
#include "sync/key_store_tasks.h"

#include <utility>

namespace orlix::sync::key_store {

Expected<std::optional<RootKey>, KeyStoreError> load_active_root_key_task(platform::CredentialStore& store,
                                                                          std::string account_scope) {
  return load_root_key(store, account_scope, kRootKeyService);
}

Expected<std::optional<RootKey>, KeyStoreError> load_staged_root_key_task(platform::CredentialStore& store,
                                                                          std::string account_scope) {
  return load_root_key(store, account_scope, kStagedRootKeyService);
}

Expected<RootKey, KeyStoreError> store_active_root_key_task(platform::CredentialStore& store,
                                                            std::string account_scope, RootKey key) {
  if (auto saved = save_root_key(store, account_scope, kRootKeyService, key); !saved) return saved.error();
  // The key is handed back only after the write succeeded, so a caller holding the result knows
  // that the keyring has it too.
  return key;
}

Expected<void, KeyStoreError> stage_root_key_task(platform::CredentialStore& store, std::string account_scope,
                                                  RootKey key) {
  // The active item is not touched, so the current key still loads while a rotation is pending.
  return save_root_key(store, account_scope, kStagedRootKeyService, key);
}

Expected<void, KeyStoreError> promote_staged_root_key_task(platform::CredentialStore& store,
                                                           std::string account_scope, RootKey key) {
  // The active write comes first: removing the staged item before it would leave the new key in no
  // item if the write then failed.
  if (auto saved = save_root_key(store, account_scope, kRootKeyService, key); !saved) return saved.error();
  return delete_entry(store, account_scope, kStagedRootKeyService);
}

Expected<void, KeyStoreError> discard_staged_root_key_task(platform::CredentialStore& store,
                                                           std::string account_scope) {
  return delete_entry(store, account_scope, kStagedRootKeyService);
}

Expected<void, KeyStoreError> delete_root_keys_task(platform::CredentialStore& store, std::string account_scope) {
  // A repeat after a partial failure works: an active item that is already gone counts as deleted,
  // and the call moves on to the staged one.
  if (auto removed = delete_entry(store, account_scope, kRootKeyService); !removed) return removed.error();
  return delete_entry(store, account_scope, kStagedRootKeyService);
}

Expected<std::optional<LoadedDeviceIdentity>, KeyStoreError> load_device_identity_task(
    platform::CredentialStore& store, std::string account_scope) {
  return load_device_auth_identity(store, account_scope);
}

Expected<void, KeyStoreError> save_device_identity_task(platform::CredentialStore& store, std::string account_scope,
                                                        std::string device_id, DeviceSigningKey signing_key) {
  return save_device_auth_identity(store, account_scope, device_id, signing_key);
}

Expected<DeviceSigningKey, KeyStoreError> create_device_identity_task(platform::CredentialStore& store,
                                                                      std::string account_scope,
                                                                      std::string device_id) {
  DeviceSigningKey key = DeviceSigningKey::generate();
  // A key that could not be stored is not returned; used anyway, it would be lost at the next
  // start. An identity already stored for the account is replaced.
  if (auto saved = save_device_auth_identity(store, account_scope, device_id, key); !saved) return saved.error();
  return key;
}

Expected<void, KeyStoreError> delete_device_identity_task(platform::CredentialStore& store,
                                                          std::string account_scope) {
  // Removes only the identity item; both root keys of the account stay.
  return delete_entry(store, account_scope, kDeviceAuthService);
}

}  // namespace orlix::sync::key_store
