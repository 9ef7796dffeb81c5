// The sync engine's root-key steps over the keyring: the account's root key, the staged key of a rotation this
// device started, and their removal. Every keyring failure, an unreadable stored key and a missing keyring
// (null store) are KeyStore. Keys handed back belong to the caller; every copy is wiped when released.
//   auto key = engine::load_root_key(credentials, scope);  if (!key) return key.error();  if (!*key) ...none
// Block on the keyring: call them from the blocking pool.
#pragma once

#include <optional>
#include <string_view>

#include "orlix/sync/root_key.h"
#include "sync/engine/sync_state.h"

namespace orlix::platform {
class CredentialStore;
}

namespace orlix::sync::engine {

EngineResult<std::optional<RootKey>> load_root_key(platform::CredentialStore* credentials,
                                                   std::string_view account_scope);
// Writes `key` as the root key and hands it back; on failure the key is wiped.
EngineResult<RootKey> store_root_key(platform::CredentialStore* credentials, std::string_view account_scope,
                                     RootKey key);
// Removes the root key, then (only when that worked) the staged key; missing items count as removed.
EngineResult<void> delete_root_keys(platform::CredentialStore* credentials, std::string_view account_scope);

// The staged key, or none when there is no staged item.
EngineResult<std::optional<RootKey>> read_staged_root_key(platform::CredentialStore* credentials,
                                                          std::string_view account_scope);
// Writes `key` as the staged key of a starting rotation; on failure the key is wiped.
EngineResult<void> stage_root_key(platform::CredentialStore* credentials, std::string_view account_scope,
                                  RootKey key);
// Writes `key` as the root key, then removes the staged item, and hands the key back. The staged item goes only
// once the root key is written; on failure the key is wiped.
EngineResult<RootKey> promote_staged_root_key(platform::CredentialStore* credentials, std::string_view account_scope,
                                              RootKey key);
// Removes the staged item; a missing one counts as removed.
EngineResult<void> remove_staged_root_key(platform::CredentialStore* credentials, std::string_view account_scope);

}  // namespace orlix::sync::engine
