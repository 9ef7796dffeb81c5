// The long-lived secrets of encrypted sync in the desktop keyring, one set per account: the active root key,
// the staged root key of a pending rotation, and this device's identity (its id and Ed25519 signing key). All
// three items of an account share the account name "account-" followed by the SHA-256 hex of the account
// scope, exactly as given, so the keyring never holds the scope itself.
//   auto key = key_store::load_root_key(credentials, scope, key_store::kRootKeyService);
//   if (!key) ...;                 // KeyStoreError: the keyring failed, or the item does not decode
//   else if (!*key) ...;           // no such item
// Only a keyring that keeps items across restarts is used: a store that fell back to process memory would
// lose the root key at exit and make the next start mint a new device identity, so every operation then fails
// with Storage. Failures of the keyring are logged at warning level with the keyring's error; no key, scope or
// identity is ever logged. Every operation blocks on the keyring: call them from the blocking pool.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "orlix/core/expected.h"
#include "orlix/sync/device_auth.h"
#include "orlix/sync/key_store_error.h"
#include "orlix/sync/root_key.h"

namespace orlix::platform {
class CredentialStore;
}

namespace orlix::sync::key_store {

inline constexpr std::string_view kRootKeyService = "com.orlix.sync.root-key.v1";
inline constexpr std::string_view kStagedRootKeyService = "com.orlix.sync.root-key.staged.v1";
inline constexpr std::string_view kDeviceAuthService = "com.orlix.sync.device-auth.v1";

// One keyring item of one account.
struct Entry {
  platform::CredentialStore* store = nullptr;
  std::string service;
  std::string account;  // "account-" and the scope's SHA-256 hex
};

// The device identity as stored: an item written before device ids were kept holds only the signing key.
struct LoadedDeviceIdentity {
  std::optional<std::string> device_id;
  DeviceSigningKey signing_key;
};

// The account name of `account_scope`: "account-" and 64 lower-case hex digits.
std::string account_name(std::string_view account_scope);

// Storage for a scope that is empty or only white space, or a store that does not persist.
Expected<Entry, KeyStoreError> open_entry(platform::CredentialStore& store, std::string_view account_scope,
                                          std::string_view service);
// Creates or replaces the item with the key's 43-character text.
Expected<void, KeyStoreError> save_root_key(platform::CredentialStore& store, std::string_view account_scope,
                                            std::string_view service, const RootKey& key);
// None when there is no item; InvalidData (nothing logged, item kept) when its text is no root key.
Expected<std::optional<RootKey>, KeyStoreError> load_root_key(platform::CredentialStore& store,
                                                              std::string_view account_scope,
                                                              std::string_view service);
// A missing item counts as deleted.
Expected<void, KeyStoreError> delete_entry(platform::CredentialStore& store, std::string_view account_scope,
                                           std::string_view service);
// The stored identity: a text starting with "{" (after white space) is the JSON {version 1, a UUID deviceId,
// signingKey}, any other text the bare signing-key text; anything that does not decode is InvalidData.
Expected<std::optional<LoadedDeviceIdentity>, KeyStoreError> load_device_auth_identity(
    platform::CredentialStore& store, std::string_view account_scope);
// Writes {"version":1,"deviceId":...,"signingKey":...}; InvalidData before the keyring is touched when the id is
// not a UUID.
Expected<void, KeyStoreError> save_device_auth_identity(platform::CredentialStore& store,
                                                        std::string_view account_scope, std::string_view device_id,
                                                        const DeviceSigningKey& signing_key);

}  // namespace orlix::sync::key_store
