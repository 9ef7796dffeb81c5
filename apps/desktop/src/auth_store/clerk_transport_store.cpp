/*
 * All three methods address one keyring item through the same service and account constants, and
 * the class holds no copy of the header. A failed call ends as a log warning, with load()
 * answering as if nothing were stored.
 */
#include "auth_store/clerk_transport_store.h"

#include <system_error>

#include "auth_store/auth_log.h"
#include "orlix/core/log.h"
#include "orlix/core/white_space.h"

namespace orlix::auth {

std::optional<std::string> ClerkTransportStore::load() const {
  if (credentials_ == nullptr) return std::nullopt;
  auto loaded = credentials_->load(kClerkTransportService, kClerkTransportAccount);
  if (!loaded) {
    log::warn(kAuthTarget, "Clerk transport header could not be read from the Keychain error={}",
              log::untrusted(loaded.error().to_string()));
    return std::nullopt;
  }
  // Two layers are checked: the outer result tells whether the read worked, the inner optional
  // whether an item exists. A missing item is normal, so it passes without a warning.
  if (!*loaded || text::is_blank(**loaded)) return std::nullopt;
  return std::move(**loaded);
}

void ClerkTransportStore::save(std::string_view header) const {
  if (credentials_ == nullptr) return;
  if (auto saved = credentials_->save(kClerkTransportService, kClerkTransportAccount, header); !saved) {
    log::warn(kAuthTarget, "Clerk transport header could not be written to the Keychain error={}",
              log::untrusted(saved.error().to_string()));
  }
}

void ClerkTransportStore::clear() const {
  if (credentials_ == nullptr) return;
  if (auto removed = credentials_->remove(kClerkTransportService, kClerkTransportAccount); !removed) {
    log::warn(kAuthTarget, "Clerk transport header could not be removed from the Keychain error={}",
              log::untrusted(removed.error().to_string()));
  }
}

void delete_legacy_transport_cache(const std::filesystem::path& file) {
  if (file.empty()) return;
  std::error_code ignored;
  // The error_code overload reports a failure through its argument, where the other one would
  // throw filesystem_error.
  std::filesystem::remove(file, ignored);
}

}  // namespace orlix::auth
