/*
 * Runs each root-key step as one key_store task on the credential store, with its own copy of the
 * account scope. A null store is refused before it is dereferenced, and a failed task comes back
 * as key_store_error(), so callers see one kind of failure. Staging and promotion form a sequence:
 * the staged key waits beside the root key until promote_staged_root_key replaces the root key
 * with it.
 */
#include "sync/engine/root_keys.h"

#include <string>

#include "orlix/sync/engine_conversions.h"
#include "sync/key_store_tasks.h"

namespace orlix::sync::engine {
EngineResult<std::optional<RootKey>> load_root_key(platform::CredentialStore* credentials,
                                                   std::string_view account_scope) {
  if (credentials == nullptr) return key_store_error();
  // Success has two forms, a key or an empty optional, so a caller tests the result first and then
  // the optional; an account without a key is not an error.
  return key_store_value_or_error(key_store::load_active_root_key_task(*credentials, std::string(account_scope)));
}

EngineResult<RootKey> store_root_key(platform::CredentialStore* credentials, std::string_view account_scope,
                                     RootKey key) {
  if (credentials == nullptr) return key_store_error();
  return key_store_value_or_error(
      key_store::store_active_root_key_task(*credentials, std::string(account_scope), std::move(key)));
}

EngineResult<void> delete_root_keys(platform::CredentialStore* credentials, std::string_view account_scope) {
  // The null test must stay on the left of the || here and in the steps below: it stops the
  // evaluation before the store is dereferenced.
  if (credentials == nullptr || !key_store::delete_root_keys_task(*credentials, std::string(account_scope))) {
    return key_store_error();
  }
  return {};
}

EngineResult<std::optional<RootKey>> read_staged_root_key(platform::CredentialStore* credentials,
                                                          std::string_view account_scope) {
  if (credentials == nullptr) return key_store_error();
  return key_store_value_or_error(key_store::load_staged_root_key_task(*credentials, std::string(account_scope)));
}

EngineResult<void> stage_root_key(platform::CredentialStore* credentials, std::string_view account_scope,
                                  RootKey key) {
  if (credentials == nullptr ||
      !key_store::stage_root_key_task(*credentials, std::string(account_scope), std::move(key))) {
    return key_store_error();
  }
  return {};
}

EngineResult<RootKey> promote_staged_root_key(platform::CredentialStore* credentials, std::string_view account_scope,
                                              RootKey key) {
  // The task consumes the key it is given, so it gets a duplicate and this one is left to return.
  if (credentials == nullptr ||
      !key_store::promote_staged_root_key_task(*credentials, std::string(account_scope), key.duplicate())) {
    return key_store_error();  // `key` is wiped as it goes
  }
  return key;
}

EngineResult<void> remove_staged_root_key(platform::CredentialStore* credentials, std::string_view account_scope) {
  if (credentials == nullptr ||
      !key_store::discard_staged_root_key_task(*credentials, std::string(account_scope))) {
    return key_store_error();
  }
  return {};
}

}  // namespace orlix::sync::engine
