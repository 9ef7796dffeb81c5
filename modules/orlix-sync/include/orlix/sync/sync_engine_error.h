// The error of the sync engine. Its code is the only error text a sync command returns to the front end and
// what the sync summary and the transfer bookkeeping store; the display text is for logs.
//   return SyncEngineError(SyncEngineError::Kind::KeyStore);   // code() "key_store"
//   return SyncEngineError(api_error);                          // Remote: code() of the service error's kind
//   return SyncEngineError(transfer_error);                     // an audio kind: code() of the transfer error
// The underlying failure (keychain, file system, database, parse error) is dropped: only the kind survives,
// and for Remote the service client's error. The four audio kinds are what an encrypted audio transfer's error
// (AssetTransferError) becomes; audio() gives it back.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "orlix/sync/asset_transfer_error.h"
#include "orlix/sync/sync_api_error.h"

namespace orlix::sync {

class SyncEngineError {
 public:
  enum class Kind {
    NotAuthenticated,           // "not_authenticated": nobody signed in, or no access token
    AccountChanged,             // "account_changed": another account or session began meanwhile
    Disabled,                   // "disabled": sync is off for this account
    RecoveryRequired,           // "recovery_required": no usable root key for the realm
    RecoveryCodeMismatch,       // "recovery_code_mismatch": the key belongs to another realm
    KeyStore,                   // "key_store": the keychain failed or held unreadable data
    KeyAlreadyConfigured,       // "key_already_configured"
    CannotRevokeCurrentDevice,  // "cannot_revoke_current_device"
    DeviceNotRevoked,           // "device_not_revoked"
    RotationNotReady,           // "rotation_not_ready": pending work or a rotation in progress
    SyncBusy,                   // "sync_busy": the account's lock is held elsewhere
    Database,                   // "database": any failure of the local database
    Remote,                     // the sync service client failed; code() by its kind
    AudioDatabase,              // "audio_database": a statement of an encrypted audio transfer failed
    AudioIo,                    // "audio_io": a file operation of an encrypted audio transfer failed
    AudioIntegrity,             // "audio_integrity": a manifest, asset id or reply failed a consistency check
    AudioRemote,                // an audio transfer's request failed; code() by `audio_error_code`
  };

  // Any kind but Remote and AudioRemote, which are made from the service error and the transfer error.
  explicit SyncEngineError(Kind kind) : kind_(kind) {}
  explicit SyncEngineError(SyncApiError remote) : kind_(Kind::Remote), remote_(std::move(remote)) {}
  // AudioDatabase, AudioIo, AudioIntegrity, or AudioRemote carrying the transfer's service error.
  explicit SyncEngineError(const AssetTransferError& audio);

  Kind kind() const { return kind_; }
  // The service error of Remote; null for every other kind.
  const SyncApiError* remote() const { return kind_ == Kind::Remote && remote_ ? &*remote_ : nullptr; }
  // True for Remote with a service error of `kind`.
  bool is_remote(SyncApiError::Kind kind) const { return remote() && remote_->kind() == kind; }
  // Remote with a request given up because the application ends (SyncApiError::given_up): no failed attempt.
  bool given_up() const { return remote() && remote_->given_up(); }
  // The transfer error of the four audio kinds; none for every other kind.
  std::optional<AssetTransferError> audio() const;

  // The stable code, such as "key_store", "sync_busy" or, for Remote, the service error's code
  // ("offline", "server_conflict"). The audio kinds' codes begin with "audio_".
  std::string_view code() const;
  // The human-readable text, such as "secure sync key storage failed"; for Remote the service error's text.
  std::string to_string() const;

  friend bool operator==(const SyncEngineError&, const SyncEngineError&) = default;

 private:
  Kind kind_;
  std::optional<SyncApiError> remote_;
};

// The code an encrypted audio transfer reports for a service error of `kind`: the service error's own code,
// except "audio_storage_unavailable", "audio_conflict", "audio_rejected" and "audio_invalid_response" for the
// kinds whose failure is the audio storage's.
std::string_view audio_error_code(SyncApiError::Kind kind);

}  // namespace orlix::sync
