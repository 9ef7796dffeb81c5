/*
 * Turns root keys and device identities into text items of a credential store and back. Every
 * load, save and delete goes through open_entry, which derives the account name and rejects a
 * store that is not persistent; the operation then runs and persistence is tested again, because a
 * store can change during the call. Keyring errors become Storage and stored text that does not
 * decode becomes InvalidData. Nothing is cached here, so each call reads or writes the store anew.
 */
#include "sync/key_store.h"

#include <utility>

#include "orlix/core/log.h"
#include "orlix/core/white_space.h"
#include "orlix/json/convert.h"
#include "orlix/sync/digest.h"
#include "orlix/sync/document_checks.h"
#include "orlix/sync/secret_bytes.h"
#include "orlix/sync/stored_device_identity.h"
#include "orlix/sync/url_base64.h"
#include "platform/credential_store.h"

namespace orlix::sync::key_store {
namespace {

constexpr std::string_view kKeyStoreLogTarget = "orlix::sync::key_store";

// A text holding a secret, wiped (its whole capacity) when it goes.
struct SecretText {
  std::string text;
  // Runs on every way out of the owning scope, so the early error returns in the functions below
  // need no wipe of their own.
  ~SecretText() { wipe_string(text); }
};

// Logs the keyring's error and reduces it to Storage, so the detail is found only in the log.
// `what` is written as it stands and must never carry a key or a scope.
KeyStoreError storage_failure(std::string_view what, const error::Error& e) {
  log::warn(kKeyStoreLogTarget, "{} error={}", what, log::untrusted(e.to_string()));
  return KeyStoreError::Storage;
}

// A store that fell back to memory during the call kept nothing.
Expected<void, KeyStoreError> still_persistent(const Entry& entry, std::string_view what) {
  // Asked after the operation, not only before it: a save can report success although the store
  // has just switched to memory.
  if (entry.store->persistent()) return {};
  log::warn(kKeyStoreLogTarget, "{} error=the desktop keyring is not available", what);
  return KeyStoreError::Storage;
}

// The stored text of an entry; none when there is no item.
Expected<std::optional<std::string>, KeyStoreError> read_secret(const Entry& entry, std::string_view what) {
  auto loaded = entry.store->load(entry.service, entry.account);
  if (!loaded) return storage_failure(what, loaded.error());
  // Tested before the value is looked at, so an empty answer from a store that fell back counts as
  // Storage and not as "no item".
  if (auto kept = still_persistent(entry, what); !kept) return kept.error();
  return std::move(loaded).value();
}

Expected<void, KeyStoreError> write_secret(const Entry& entry, std::string_view secret, std::string_view what) {
  if (Status saved = entry.store->save(entry.service, entry.account, secret); !saved) {
    return storage_failure(what, saved.error());
  }
  return still_persistent(entry, what);
}

Expected<LoadedDeviceIdentity, KeyStoreError> parse_identity_json(std::string_view text) {
  Result<StoredDeviceIdentity> stored = json::from_text<StoredDeviceIdentity>(text);
  // The order matters: `stored` may be read only once parsing has succeeded. A version other than
  // 1 is rejected even if its fields would decode.
  if (!stored || stored->version != 1 || !is_uuid_text(stored->device_id)) {
    // The parsed key is a plain string that does not wipe itself, so the rejecting path has to do
    // it.
    if (stored) wipe_string(stored->signing_key);
    return KeyStoreError::InvalidData;
  }
  auto key = device_auth::parse_device_signing_key(stored->signing_key);
  // Wiped before the result is tested, which covers both the accepted and the rejected key.
  wipe_string(stored->signing_key);
  if (!key) return KeyStoreError::InvalidData;
  return LoadedDeviceIdentity{std::move(stored->device_id), std::move(key).value()};
}

}  // namespace

// Existing items are found again only through this name, so a change to the prefix or the hash
// would leave them unreachable.
std::string account_name(std::string_view account_scope) { return "account-" + sha256_hex(account_scope); }

// Builds the handle without reading or writing the item. The entry keeps a plain pointer to
// `store`, which must outlive it.
Expected<Entry, KeyStoreError> open_entry(platform::CredentialStore& store, std::string_view account_scope,
                                          std::string_view service) {
  if (text::is_blank(account_scope)) return KeyStoreError::Storage;
  Entry entry{&store, std::string(service), account_name(account_scope)};
  if (auto kept = still_persistent(entry, "Sync credential entry could not be opened"); !kept) return kept.error();
  return entry;
}

Expected<void, KeyStoreError> save_root_key(platform::CredentialStore& store, std::string_view account_scope,
                                            std::string_view service, const RootKey& key) {
  // The encoded key sits in a SecretText from the start, so it is wiped even when the entry cannot
  // be opened.
  SecretText encoded{encode_url_base64(key.bytes())};
  auto entry = open_entry(store, account_scope, service);
  if (!entry) return entry.error();
  return write_secret(*entry, encoded.text, "Sync key could not be written to secure storage");
}

Expected<std::optional<RootKey>, KeyStoreError> load_root_key(platform::CredentialStore& store,
                                                              std::string_view account_scope,
                                                              std::string_view service) {
  auto entry = open_entry(store, account_scope, service);
  if (!entry) return entry.error();
  auto read = read_secret(*entry, "Sync key could not be read from secure storage");
  if (!read) return read.error();
  // Two levels of emptiness: `!read` was a failure, while `!*read` is a successful read that found
  // no item.
  if (!*read) return std::optional<RootKey>();
  SecretText text{std::move(**read)};
  auto key = RootKey::from_storage(text.text);
  if (!key) return KeyStoreError::InvalidData;
  return std::optional<RootKey>(std::move(key).value());
}

Expected<void, KeyStoreError> delete_entry(platform::CredentialStore& store, std::string_view account_scope,
                                           std::string_view service) {
  auto entry = open_entry(store, account_scope, service);
  if (!entry) return entry.error();
  constexpr std::string_view kWhat = "Sync key could not be removed from secure storage";
  if (auto removed = store.remove(entry->service, entry->account); !removed) {
    return storage_failure(kWhat, removed.error());
  }
  // A removal counts only if the store is still persistent; otherwise the item may remain in the
  // keyring and return after a restart.
  return still_persistent(*entry, kWhat);
}

Expected<std::optional<LoadedDeviceIdentity>, KeyStoreError> load_device_auth_identity(
    platform::CredentialStore& store, std::string_view account_scope) {
  auto entry = open_entry(store, account_scope, kDeviceAuthService);
  if (!entry) return entry.error();
  auto read = read_secret(*entry, "Sync device credential could not be read");
  if (!read) return read.error();
  if (!*read) return std::optional<LoadedDeviceIdentity>();
  SecretText text{std::move(**read)};
  // The trimmed view only selects the format; the parsers below receive the whole text, outer
  // white space included.
  const std::string_view body = text::trim_ascii_white_space(text.text);
  if (body.starts_with('{')) {
    auto identity = parse_identity_json(text.text);
    if (!identity) return identity.error();
    return std::optional<LoadedDeviceIdentity>(std::move(identity).value());
  }
  auto key = device_auth::parse_device_signing_key(text.text);
  if (!key) return KeyStoreError::InvalidData;
  // The bare form carries no id, so `device_id` stays none and the caller has to handle a key
  // without one.
  return std::optional<LoadedDeviceIdentity>(LoadedDeviceIdentity{std::nullopt, std::move(key).value()});
}

Expected<void, KeyStoreError> save_device_auth_identity(platform::CredentialStore& store,
                                                        std::string_view account_scope, std::string_view device_id,
                                                        const DeviceSigningKey& signing_key) {
  if (!is_uuid_text(device_id)) return KeyStoreError::InvalidData;
  // The 1 is the version parse_identity_json insists on; both places must change together or saved
  // identities stop loading.
  StoredDeviceIdentity stored{1, std::string(device_id), encode_url_base64(signing_key.seed())};
  SecretText text{json::to_text(stored)};
  // `stored` holds a second copy of the encoded seed; the JSON copy in `text` wipes itself.
  wipe_string(stored.signing_key);
  auto entry = open_entry(store, account_scope, kDeviceAuthService);
  if (!entry) return entry.error();
  return write_secret(*entry, text.text, "Sync device credential could not be written");
}

}  // namespace orlix::sync::key_store
