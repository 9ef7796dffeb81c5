// The front end's transport header ("Bearer {token}") kept in the desktop keyring, so that the owner key and
// a usable token are known after a restart before the page has signed in again. One item: service
// "com.orlix.auth.clerk-transport.v1.macos-release", account "clerk-client". Failures never reach the caller:
// each is logged as a warning with the keyring's text in the field `error`, and the in-memory session is left
// as it is.
//   ClerkTransportStore store(credentials);
//   store.save("Bearer abc");  auto header = store.load();  store.clear();
// No lock of its own: the session store calls save() and clear() under its write lock and load() while it is
// being built.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/credential_store.h"

namespace orlix::auth {

inline constexpr std::string_view kClerkTransportService = "com.orlix.auth.clerk-transport.v1.macos-release";
inline constexpr std::string_view kClerkTransportAccount = "clerk-client";
// The plain file that once held the header in the application-data folder; deleted unread at every start.
inline constexpr std::string_view kLegacyTransportCacheFileName = "clerk-transport-cache";

class ClerkTransportStore {
 public:
  // Without a credential store (a build or test without a keyring) nothing is kept and load() gives nothing.
  explicit ClerkTransportStore(platform::CredentialStore* credentials) : credentials_(credentials) {}

  // The stored header as stored (untrimmed) when it is not blank; nothing when missing, blank or unreadable.
  std::optional<std::string> load() const;
  void save(std::string_view header) const;
  // Deletes the item; a missing item is fine.
  void clear() const;

 private:
  platform::CredentialStore* credentials_;
};

// Deletes `file` without reading it; every failure (no such file included) is ignored.
void delete_legacy_transport_cache(const std::filesystem::path& file);

}  // namespace orlix::auth
