/*
 * Loads or creates the signing identity and reconciles the two places that hold the device id: the
 * keyring item and the sync state. When an item with an id exists, its id is normally copied into
 * the state, and two state flags decide the exception during a recovery.
 */
#include "sync/engine/device_identity.h"

#include "orlix/core/uuid.h"
#include "sync/key_store_tasks.h"

namespace orlix::sync::engine {
namespace {

// Whether `device_id` may take the keyring item's id: not while a recovery has stored its new id and not yet
// the identity that goes with it.
EngineResult<bool> device_id_follows_keyring(db::ConnectionPool& db, std::string_view account_scope) {
  auto pending = state_flag(db, account_scope, state_key::kDeviceRecoveryPending);
  if (!pending) return pending.error();
  if (!*pending) return true;
  // While this flag is unset, the state's id is ahead of the keyring, and copying would put the
  // old id back. Once it is set, the item carries the new identity and may be copied again.
  return state_flag(db, account_scope, state_key::kDeviceAuthRotated);
}

}  // namespace

EngineResult<DeviceIdentity> load_device_identity(db::ConnectionPool& db, platform::CredentialStore* credentials,
                                                  std::string_view account_scope) {
  if (credentials == nullptr) return key_store_error();
  auto stored = key_store::load_device_identity_task(*credentials, std::string(account_scope));
  // A failed read has to end here. Taken for a missing item, it would lead to a new identity being
  // created where one may already exist.
  if (!stored) return key_store_error();

  if (!*stored) {
    std::string device_id = uuid::new_v7();
    // If creating the key fails after this write, the state holds an id without a keyring item.
    // The next load then comes through this branch again and overwrites it with another new id.
    if (auto written = write_state(db, account_scope, state_key::kDeviceId, device_id); !written) {
      return written.error();
    }
    auto key = create_device_identity(credentials, account_scope, device_id);
    if (!key) return key.error();
    return DeviceIdentity{std::move(device_id), std::move(*key)};
  }

  key_store::LoadedDeviceIdentity& item = **stored;
  if (!item.device_id) {
    auto device_id = ensure_device_id(db, account_scope);
    if (!device_id) return device_id.error();
    // The existing key is saved back unchanged and only gains an id, so the next load finds a full
    // item and takes the path below.
    if (!key_store::save_device_auth_identity(*credentials, account_scope, *device_id, item.signing_key)) {
      return key_store_error();
    }
    return DeviceIdentity{std::move(*device_id), std::move(item.signing_key)};
  }

  auto follows = device_id_follows_keyring(db, account_scope);
  if (!follows) return follows.error();
  if (*follows) {
    if (auto written = write_state(db, account_scope, state_key::kDeviceId, *item.device_id); !written) {
      return written.error();
    }
  }
  // Returns the id stored beside the key even when the state was left alone, so the id and the key
  // always belong together.
  return DeviceIdentity{std::move(*item.device_id), std::move(item.signing_key)};
}

EngineResult<DeviceSigningKey> create_device_identity(platform::CredentialStore* credentials,
                                                      std::string_view account_scope, std::string_view device_id) {
  if (credentials == nullptr) return key_store_error();
  auto key = key_store::create_device_identity_task(*credentials, std::string(account_scope), std::string(device_id));
  if (!key) return key_store_error();
  return std::move(*key);
}

}  // namespace orlix::sync::engine
