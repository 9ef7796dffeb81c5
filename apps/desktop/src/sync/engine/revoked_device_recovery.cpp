/*
 * Brings a revoked device back under the given root key with a new device id, in stages noted in
 * the sync state so that an interrupted call can resume. The first stage confirms the revocation
 * and resets local state, the second creates a signing identity, and the last stores the key,
 * registers and prepares a bootstrap. Stored flags let a later call skip the first two once done,
 * while the service's status is asked for again before the key is stored. The caller's context
 * takes on the new identity along the way.
 */
#include "sync/engine/revoked_device_recovery.h"

#include <memory>
#include <vector>

#include "orlix/core/uuid.h"
#include "orlix/sync/url_base64.h"
#include "sync/engine/device_identity.h"
#include "sync/engine/device_registration.h"
#include "sync/engine/key_rotation.h"
#include "sync/engine/recovery_registration_error.h"
#include "sync/engine/root_keys.h"

namespace orlix::sync::engine {
namespace {

using Kind = SyncEngineError::Kind;

// A rotation, whoever owns it, must finish before a device joins under the realm's key.
EngineResult<SyncStatusResponse> joinable_status(const SyncContext& context) {
  auto status = fetch_unsigned_status(context);
  if (!status) return status.error();
  if (!status->available) return remote_error(SyncApiError::Kind::TemporarilyUnavailable);
  if (status->rotation_pending) return SyncEngineError(Kind::RotationNotReady);
  return status;
}

// Revocation shows in two ways: the service refuses the signed request as revoked, or it answers
// with the flag set. Any other error is passed on, so a network fault never counts as proof and
// never resets the device.
EngineResult<void> confirm_revoked(const SyncContext& context) {
  auto status = fetch_signed_status(context);
  if (!status) {
    if (status.error().is_remote(SyncApiError::Kind::DeviceRevoked)) return {};
    return status.error();
  }
  if (!status->device_revoked) return SyncEngineError(Kind::DeviceNotRevoked);
  return {};
}

// Stage 1: the device forgets its place in the account's history and takes a new id.
EngineResult<void> reset_device(const SyncContext& context, const PurgeAssetTransfers& purge) {
  // Both checks come before the purge, so a refusal leaves local state untouched.
  if (auto unavailable = joinable_status(context); !unavailable) return unavailable.error();
  if (auto revoked = confirm_revoked(context); !revoked) return revoked.error();
  if (auto purged = purge(context); !purged) return purged.error();
  // The pending flag is what stops later calls from resetting again and taking yet another id. The
  // auth flag goes back to "false" so that rotate_identity makes a key for the new id.
  const std::vector<db::SyncStateEntry> entries{
      {std::string(state_key::kDeviceRecoveryPending), "true"}, {std::string(state_key::kDeviceAuthRotated), "false"},
      {std::string(state_key::kDeviceId), uuid::new_v7()},      {std::string(state_key::kKeyConfigured), "false"},
      {std::string(state_key::kEnabled), "false"},              {std::string(state_key::kPullCursor), "0"},
      {std::string(state_key::kRecoveryPhase), "registering"},  {std::string(state_key::kRotationTarget), ""},
      {std::string(state_key::kRotationPreparedEpoch), ""}};
  return reset_outbox_with_states(*context.db, context.account_scope, entries);
}

// Stage 2, once: a signing identity for the new id.
EngineResult<void> rotate_identity(const SyncContext& context) {
  auto rotated = state_flag(*context.db, context.account_scope, state_key::kDeviceAuthRotated);
  if (!rotated) return rotated.error();
  if (*rotated) return {};
  auto device_id = ensure_device_id(*context.db, context.account_scope);
  if (!device_id) return device_id.error();
  if (auto created = create_device_identity(context.credentials, context.account_scope, *device_id); !created) {
    return created.error();
  }
  // Written only after the identity exists. A process killed in between creates another one for
  // the same id, which costs nothing because registration comes later.
  return write_state(*context.db, context.account_scope, state_key::kDeviceAuthRotated, "true");
}

EngineResult<void> sign_with_stored_identity(SyncContext& context) {
  auto identity = load_device_identity(*context.db, context.credentials, context.account_scope);
  if (!identity) return identity.error();
  context.device_id = identity->device_id;
  // The public key must be read before the next statement moves the signing key away.
  context.auth_public_key = encode_url_base64(identity->signing_key.public_key());
  context.client = context.client.with_identity(std::make_shared<const api::DeviceAuthIdentity>(
      api::DeviceAuthIdentity{identity->device_id, std::move(identity->signing_key)}));
  return {};
}

}  // namespace

EngineResult<void> recover_revoked_device(SyncContext& context, RootKey key, const SessionCheck& check,
                                          const PurgeAssetTransfers& purge) {
  auto flags = load_sync_flags(*context.db, context.account_scope);
  if (!flags) return flags.error();
  if (auto usable = check_sync_flags(*flags); !usable) return usable.error();
  // A resumed call must not confirm the revocation again: the stored id is by then the new one,
  // not the one that was revoked.
  if (!flags->device_recovery_pending) {
    if (auto reset = reset_device(context, purge); !reset) return reset.error();
  }
  if (auto discarded = discard_staged_rotation(*context.db, context.credentials, context.account_scope,
                                               Acknowledgement::Reset);
      !discarded) {
    return discarded.error();
  }
  if (auto rotated = rotate_identity(context); !rotated) return rotated.error();
  if (auto signing = sign_with_stored_identity(context); !signing) return signing.error();

  // Asked again even right after a reset, because a resumed call skipped that stage and the epoch
  // registered below comes from this reply.
  auto status = fetch_unsigned_status(context);
  if (!status) return status.error();
  // The session may have changed during the request, so it is checked before the key reaches the
  // keyring.
  if (auto current = check(); !current) return current.error();
  if (!status->available) return remote_error(SyncApiError::Kind::TemporarilyUnavailable);
  if (status->rotation_pending) return SyncEngineError(Kind::RotationNotReady);

  auto stored = store_root_key(context.credentials, context.account_scope, std::move(key));
  if (!stored) return stored.error();
  auto epoch = registration_key_epoch(*status);
  if (!epoch) return epoch.error();
  // On failure the pending flag stays set, so the next call resumes with the same device id and
  // stores whichever key it is given.
  if (auto registered = register_device(context.client, *stored, *epoch); !registered) {
    return map_recovery_registration_error(std::move(registered).error());
  }

  // Written only once the service has accepted the device, as this enables sync again. Clearing
  // both recovery flags lets a later revocation start from the first stage.
  const std::vector<db::SyncStateEntry> completed{
      {std::string(state_key::kKeyConfigured), "true"},        {std::string(state_key::kDeviceRecoveryPending), "false"},
      {std::string(state_key::kDeviceAuthRotated), "false"},   {std::string(state_key::kRecoveryPhase), "bootstrap"},
      {std::string(state_key::kBootstrapAttempts), "0"},       {std::string(state_key::kBootstrapRetryAt), "0"},
      {std::string(state_key::kPullCursor), "0"},              {std::string(state_key::kEnabled), "true"},
      {std::string(state_key::kRecoveryCodeAckPending), "false"}};
  if (auto written = reset_outbox_with_states(*context.db, context.account_scope, completed); !written) {
    return written.error();
  }
  return check();
}

}  // namespace orlix::sync::engine
