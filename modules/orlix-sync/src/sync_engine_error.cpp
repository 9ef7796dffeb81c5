/*
 * Gathers the failures of the sync engine under one kind, with an optional SyncApiError kept in
 * remote_ for those that came from the server. An audio transfer error is folded in by the
 * constructor and can be taken out again with audio(). code() and to_string() pass a remote
 * error's own text through, except that audio errors get their codes from audio_error_code().
 */
#include "orlix/sync/sync_engine_error.h"

namespace orlix::sync {

namespace {

// Api becomes AudioRemote, the one audio kind whose details live in remote_. The return after the
// switch covers values outside the enum.
SyncEngineError::Kind engine_kind_of(AssetTransferError::Kind kind) {
  switch (kind) {
    case AssetTransferError::Kind::Api: return SyncEngineError::Kind::AudioRemote;
    case AssetTransferError::Kind::Database: return SyncEngineError::Kind::AudioDatabase;
    case AssetTransferError::Kind::Io: return SyncEngineError::Kind::AudioIo;
    case AssetTransferError::Kind::Integrity: return SyncEngineError::Kind::AudioIntegrity;
  }
  return SyncEngineError::Kind::AudioIo;
}

}  // namespace

SyncEngineError::SyncEngineError(const AssetTransferError& audio) : kind_(engine_kind_of(audio.kind())) {
  // Keeps the server's error whole, so that its delay or message is still there for to_string()
  // and audio().
  if (audio.api()) remote_ = *audio.api();
}

// Reverses the constructor for the four audio kinds and gives nullopt for the rest, so a caller
// can also use it to ask whether the failure concerned audio.
std::optional<AssetTransferError> SyncEngineError::audio() const {
  switch (kind_) {
    case Kind::AudioRemote:
      // An AudioRemote error without a stored remote error is reported as InvalidResponse; code()
      // makes the same substitution.
      return AssetTransferError(remote_ ? *remote_ : SyncApiError(SyncApiError::Kind::InvalidResponse));
    case Kind::AudioDatabase: return AssetTransferError(AssetTransferError::Kind::Database);
    case Kind::AudioIo: return AssetTransferError(AssetTransferError::Kind::Io);
    case Kind::AudioIntegrity: return AssetTransferError(AssetTransferError::Kind::Integrity);
    default: return std::nullopt;
  }
}

// The same server error has different codes by origin: a Conflict gives "server_conflict" under
// Remote and "audio_conflict" under AudioRemote.
std::string_view SyncEngineError::code() const {
  switch (kind_) {
    case Kind::NotAuthenticated: return "not_authenticated";
    case Kind::AccountChanged: return "account_changed";
    case Kind::Disabled: return "disabled";
    case Kind::RecoveryRequired: return "recovery_required";
    case Kind::RecoveryCodeMismatch: return "recovery_code_mismatch";
    case Kind::KeyStore: return "key_store";
    case Kind::KeyAlreadyConfigured: return "key_already_configured";
    case Kind::CannotRevokeCurrentDevice: return "cannot_revoke_current_device";
    case Kind::DeviceNotRevoked: return "device_not_revoked";
    case Kind::RotationNotReady: return "rotation_not_ready";
    case Kind::SyncBusy: return "sync_busy";
    case Kind::Database: return "database";
    case Kind::Remote: return remote_ ? remote_->code() : "invalid_response";
    case Kind::AudioDatabase: return "audio_database";
    case Kind::AudioIo: return "audio_io";
    case Kind::AudioIntegrity: return "audio_integrity";
    case Kind::AudioRemote: return audio_error_code(remote_ ? remote_->kind() : SyncApiError::Kind::InvalidResponse);
  }
  return "unknown";
}

std::string SyncEngineError::to_string() const {
  switch (kind_) {
    case Kind::NotAuthenticated: return "not authenticated";
    case Kind::AccountChanged: return "the authenticated account changed while the action was open";
    case Kind::Disabled: return "encrypted sync is disabled";
    case Kind::RecoveryRequired: return "sync recovery key is required";
    case Kind::RecoveryCodeMismatch: return "the recovery code does not match this encrypted realm";
    case Kind::KeyStore: return "secure sync key storage failed";
    case Kind::KeyAlreadyConfigured: return "a sync recovery key is already configured";
    case Kind::CannotRevokeCurrentDevice: return "the current device cannot revoke itself";
    case Kind::DeviceNotRevoked: return "the current sync device is not revoked";
    case Kind::RotationNotReady: return "resolve pending sync work before rotating the recovery key";
    case Kind::SyncBusy: return "another ORLIX process is updating encrypted sync";
    case Kind::Database: return "sync database error";
    // The fallback repeats SyncApiError's text for InvalidResponse, so a missing remote error
    // reads like an unusable reply.
    case Kind::Remote: return remote_ ? remote_->to_string() : "invalid sync response";
    case Kind::AudioDatabase: return "encrypted audio database error";
    case Kind::AudioIo: return "encrypted audio filesystem error";
    case Kind::AudioIntegrity: return "encrypted audio verification failed";
    case Kind::AudioRemote: return remote_ ? remote_->to_string() : "invalid sync response";
  }
  return "unknown";
}

// Four kinds get a name of their own for audio; the others keep the general code, for example
// "rate_limited" for RateLimited.
std::string_view audio_error_code(SyncApiError::Kind kind) {
  using K = SyncApiError::Kind;
  switch (kind) {
    case K::TemporarilyUnavailable: return "audio_storage_unavailable";
    case K::Conflict: return "audio_conflict";
    case K::Rejected: return "audio_rejected";
    case K::InvalidResponse: return "audio_invalid_response";
    // Returning a view from a temporary is sound here because code() returns string literals, not
    // memory of the object.
    default: return SyncApiError(kind).code();
  }
}

}  // namespace orlix::sync
