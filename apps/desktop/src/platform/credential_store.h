// The desktop's keyring for small secrets, one per (service, account) pair. Linux keeps them with the Secret
// Service (platform/linux/credential_store_libsecret.h); testing/fake_credential_store.h keeps them in a map.
//   auto header = credentials.load("com.orlix.auth...", "clerk-client");
//   if (!header) log(header.error());          // the keyring could not answer
//   else if (!*header) ...                      // no such item
// Calls block for at most a short time and never wait on a prompt. Safe from any thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "orlix/core/result.h"

namespace orlix::platform {

class CredentialStore {
 public:
  virtual ~CredentialStore() = default;
  // The secret of the item, or nullopt when there is no such item. Fails when the keyring cannot be asked.
  virtual Result<std::optional<std::string>> load(std::string_view service, std::string_view account) = 0;
  // Creates the item or replaces its secret.
  virtual Status save(std::string_view service, std::string_view account, std::string_view secret) = 0;
  // Deletes the item: true when one was deleted, false when there was none.
  virtual Result<bool> remove(std::string_view service, std::string_view account) = 0;
  // False once the store keeps its items in this process's memory only (the keyring could not be reached):
  // what it holds then is gone at exit. Secrets that must survive a restart are not kept in such a store.
  virtual bool persistent() const { return true; }
};

}  // namespace orlix::platform
