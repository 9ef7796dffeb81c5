/*
 * Checks that the account is settled, stages a new root key with a local record of it, has the
 * service revoke the target under that key's commitment, registers this device with the new key
 * and syncs again. The order decides what a failure does: until the service accepts, a definitive
 * refusal or a changed session takes the staged rotation back through abandon_rotation; after
 * that, a failed registration leaves it in place. `check` is asked at the start and on both sides
 * of staging, because the session can change during the network calls and the sync run.
 */
#include "sync/engine/device_revocation_rotation.h"

#include <limits>
#include <string>
#include <vector>

#include "orlix/db/connection_pool.h"
#include "sync/engine/device_registration.h"
#include "sync/engine/device_revocation.h"
#include "sync/engine/key_rotation.h"
#include "sync/engine/outbox_push.h"
#include "sync/engine/recovery_registration_error.h"
#include "sync/engine/root_keys.h"
#include "sync/sync_endpoints.h"

namespace orlix::sync::engine {
namespace {

using Kind = SyncEngineError::Kind;

EngineResult<std::vector<DeviceSummary>> list_account_devices(const SyncContext& context) {
  auto devices = api::list_devices(context.client, context.device_id);
  if (!devices) return SyncEngineError(std::move(devices).error());
  return std::move(*devices);
}

// Nothing may be left to push or decide: what the revoked device has not seen yet would otherwise be
// re-encrypted from a state the user has not settled. Documents the push holds back as refused never leave,
// so they do not count as waiting.
EngineResult<void> require_in_step(const SyncContext& context, const SyncSummary& summary) {
  auto refused = count_refused_documents(context);
  if (!refused) return refused.error();
  auto conn = context.db->acquire();
  if (!conn) return database_error();
  auto open = db::LocalSyncRepository().count_open_conflicts(**conn, context.account_scope);
  if (!open) return database_error();
  // With 3 documents pending and 3 refused the account is in step; with 4 pending, one could still
  // be sent and the rotation has to wait. A single open conflict blocks it whatever the counts
  // are.
  if (*open != 0 || summary.pending > *refused) return SyncEngineError(Kind::RotationNotReady);
  return {};
}

EngineResult<std::uint32_t> current_epoch_for_rotation(const SyncContext& context) {
  auto status = fetch_signed_status(context);
  if (!status) return status.error();
  if (!status->available) return remote_error(SyncApiError::Kind::TemporarilyUnavailable);
  if (status->device_revoked) return remote_error(SyncApiError::Kind::DeviceRevoked);
  // The caller adds 1 to the epoch returned here. At the largest 32-bit value, 4294967295, that
  // would wrap to 0 and put the new key behind the current one.
  if (status->rotation_pending || status->key_epoch == std::numeric_limits<std::uint32_t>::max()) {
    return SyncEngineError(Kind::RotationNotReady);
  }
  return status->key_epoch;
}

// Undoes a rotation the service never took up; the discard's own failure wins over `error`.
SyncEngineError abandon_rotation(const SyncContext& context, SyncEngineError error) {
  auto discarded =
      discard_staged_rotation(*context.db, context.credentials, context.account_scope, Acknowledgement::Reset);
  if (!discarded) return discarded.error();
  return error;
}

// What the later steps take from staging: the key to register with and to derive the recovery code
// from, and the epoch and commitment for the request, equal to those in the saved record.
struct StagedRotation {
  RootKey key;
  std::uint32_t epoch = 0;
  std::string commitment;
};

// The new key in the staged keyring item and the rotation record beside it, before any request is sent.
EngineResult<StagedRotation> stage_rotation(const SyncContext& context, std::string_view revoked_device_id,
                                            std::uint32_t epoch) {
  RootKey key = RootKey::generate();
  // Computed before anything is stored, so a failure here leaves the keyring and the database as
  // they were. It is made for this epoch, so the key, epoch and commitment must stay together.
  auto commitment = key.commitment(epoch);
  if (!commitment) return key_store_error();
  // The keyring gets a duplicate because the original goes back to the caller. Storing the key
  // before the record means a record is not written for a key that failed to reach the keyring.
  if (auto staged = stage_root_key(context.credentials, context.account_scope, key.duplicate()); !staged) {
    return staged.error();
  }
  // Target, epoch and commitment are kept as text so that the revocation can be repeated without
  // this call's memory. The acknowledgement starts as "false" because the service has not yet
  // taken up the new key.
  const std::vector<db::SyncStateEntry> record{
      {std::string(state_key::kRotationTarget), std::string(revoked_device_id)},
      {std::string(state_key::kRotationRequestEpoch), std::to_string(epoch)},
      {std::string(state_key::kRotationKeyCommitment), *commitment},
      {std::string(state_key::kRecoveryCodeAckPending), "false"}};
  if (auto written = write_states(*context.db, context.account_scope, record); !written) return written.error();
  return StagedRotation{std::move(key), epoch, std::move(*commitment)};
}

// The list the reply shows when the final listing fails: the earlier one with the revocation applied.
std::vector<DeviceSummary> with_revocation(std::vector<DeviceSummary> devices, std::string_view revoked_device_id,
                                           const DeviceRevocationResponse& revocation) {
  for (auto& device : devices) {
    if (device.device_id == revoked_device_id) device.revoked_at = revocation.revoked_at;
  }
  return devices;
}

}  // namespace

EngineResult<RevokeDeviceReply> revoke_device_and_rotate_key(SyncContext& context, std::string_view revoked_device_id,
                                                             const SessionCheck& check, const InnerSyncRun& run) {
  if (revoked_device_id == context.device_id) return SyncEngineError(Kind::CannotRevokeCurrentDevice);
  if (auto current = check(); !current) return current.error();
  auto record = read_rotation_record(*context.db, context.account_scope);
  if (!record) return record.error();
  // Staging again would write over the target, epoch and commitment of the rotation still in
  // progress.
  if (record->present()) return SyncEngineError(Kind::RotationNotReady);

  // Read while nothing has changed yet, and kept to the end as the fallback for the reply's device
  // list.
  auto devices_before = list_account_devices(context);
  if (!devices_before) return devices_before.error();
  auto first_run = run(context);
  if (!first_run) return first_run.error();
  if (auto in_step = require_in_step(context, *first_run); !in_step) return in_step.error();
  auto epoch = current_epoch_for_rotation(context);
  if (!epoch) return epoch.error();
  if (auto current = check(); !current) return current.error();

  // With the service at epoch 4, the new key is staged, committed to and registered as epoch 5.
  auto rotation = stage_rotation(context, revoked_device_id, *epoch + 1);
  if (!rotation) return rotation.error();
  RecoveryCodeText code(rotation->key.recovery_code());
  // From here on a record exists, so a changed session has to undo it instead of just returning
  // the error.
  if (auto current = check(); !current) return abandon_rotation(context, current.error());

  const DeviceRevocationRequest request{1, context.device_id, rotation->epoch, rotation->commitment};
  auto revoked = revoke_device_with_retry(context.client, revoked_device_id, request);
  if (!revoked) {
    SyncEngineError refused(std::move(revoked.error().error));
    // A transient refusal leaves the record for the next session, which sends the revocation again.
    return revoked.error().definitive ? abandon_rotation(context, std::move(refused)) : refused;
  }
  // The service has accepted the revocation by now, so a failure here must not discard the staged
  // key: the account is moving to it.
  if (auto registered = register_device(context.client, rotation->key, rotation->epoch); !registered) {
    return map_recovery_registration_error(std::move(registered).error());
  }
  // Written before the second run, so an interruption during that run still leaves the new code
  // marked as not confirmed.
  if (auto unsaved = write_state(*context.db, context.account_scope, state_key::kRecoveryCodeAckPending, "true");
      !unsaved) {
    return unsaved.error();
  }

  RevokeDeviceReply reply;
  // The revocation already stands, and returning an error here would keep the new recovery code
  // from the user. The failure's code goes into the reply and the remaining steps still run.
  if (auto second_run = run(context)) {
    reply.sync = std::move(*second_run);
  } else {
    reply.sync_error_code = std::string(second_run.error().code());
  }
  auto status = fetch_signed_status(context);
  // A status that cannot be read counts as pending, which keeps the rotation record for later.
  reply.rotation_pending = !status || status->rotation_pending;
  if (!reply.rotation_pending) {
    // `Keep` preserves the "true" written above; the code still waits for the user's confirmation
    // although the rotation is finished.
    auto cleared = discard_staged_rotation(*context.db, context.credentials, context.account_scope,
                                           Acknowledgement::Keep);
    if (!cleared) return cleared.error();
  }
  auto devices_after = list_account_devices(context);
  reply.devices = devices_after ? std::move(*devices_after)
                                : with_revocation(std::move(*devices_before), revoked_device_id, *revoked);
  reply.recovery_code = code.release();
  return reply;
}

}  // namespace orlix::sync::engine
