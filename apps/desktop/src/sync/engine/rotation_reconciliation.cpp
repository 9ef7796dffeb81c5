#include "sync/engine/rotation_reconciliation.h"

#include <limits>

#include "sync/engine/device_registration.h"
#include "sync/engine/device_revocation.h"
#include "sync/engine/key_rotation.h"
#include "sync/engine/recovery_registration_error.h"
#include "sync/engine/root_keys.h"
#include "sync/sync_endpoints.h"

namespace orlix::sync::engine {
namespace {

using After = StatusAfterReconciliation;
using Kind = SyncEngineError::Kind;

class Reconciliation {
 public:
  Reconciliation(const SyncContext& context, const SyncStatusResponse& status, RotationRecord record)
      : context_(context), status_(status), record_(std::move(record)) {}

  EngineResult<After> run() {
    if (!record_.present()) return After::Current;
    if (!record_.complete()) return incomplete_record();
    if (status_.rotation_pending && status_.rotation_owned_by_device) return rotation_under_way();
    if (status_.rotation_pending) return cleared(After::Current);
    return rotation_settled_at_service();
  }

 private:
  db::ConnectionPool& db() const { return *context_.db; }

  EngineResult<void> discard(Acknowledgement acknowledgement) const {
    return discard_staged_rotation(db(), context_.credentials, context_.account_scope, acknowledgement);
  }
  // Clears the record (acknowledgement reset) and ends with `after`, or with the discard's failure.
  EngineResult<After> cleared(After after) const {
    if (auto discarded = discard(Acknowledgement::Reset); !discarded) return discarded.error();
    return after;
  }
  // Clears the record (acknowledgement reset) and fails with `error`, or with the discard's failure.
  SyncEngineError cleared_with(SyncEngineError error) const {
    if (auto discarded = discard(Acknowledgement::Reset); !discarded) return discarded.error();
    return error;
  }
  EngineResult<void> mark_recovery_code_unsaved() const {
    return write_state(db(), context_.account_scope, state_key::kRecoveryCodeAckPending, "true");
  }
  EngineResult<void> register_with(const RootKey& key, std::uint32_t epoch) const {
    auto registered = register_device(context_.client, key, epoch);
    if (!registered) return map_recovery_registration_error(std::move(registered).error());
    return {};
  }
  EngineResult<bool> target_revoked() const {
    auto devices = api::list_devices(context_.client, context_.device_id);
    if (!devices) return SyncEngineError(std::move(devices).error());
    for (const DeviceSummary& device : *devices) {
      if (device.device_id == record_.target && device.revoked_at) return true;
    }
    return false;
  }

  // This device's rotation is pending at the service: register with its key. The key is the staged one, or
  // the root key once a session adopted it while the outbox was still being re-encrypted; asking only for the
  // staged key would end every later session with recovery_required and never finalize the rotation.
  EngineResult<After> rotation_under_way() const {
    if (auto registered = register_for_rotation(); !registered) return registered.error();
    return After::Current;
  }

  EngineResult<void> register_for_rotation() const {
    auto key = pending_rotation_key(db(), context_.credentials, context_.account_scope);
    if (!key) return key.error();
    if (!*key) return SyncEngineError(Kind::RecoveryRequired);
    if (auto registered = register_with(**key, *record_.request_epoch); !registered) return registered.error();
    return mark_recovery_code_unsaved();
  }

  EngineResult<After> rotation_settled_at_service() const {
    auto staged = load_staged_rotation_key(db(), context_.credentials, context_.account_scope);
    if (!staged) return staged.error();
    auto revoked = target_revoked();
    if (!revoked) return revoked.error();
    if (*revoked) return target_revoked_at_service(std::move(*staged));
    if (!*staged) return cleared_with(SyncEngineError(Kind::RotationNotReady));
    const std::uint32_t requested = *record_.request_epoch;
    if (status_.key_epoch == std::numeric_limits<std::uint32_t>::max() || status_.key_epoch + 1 != requested) {
      return cleared_with(SyncEngineError(Kind::RotationNotReady));
    }
    return send_revocation_again();
  }

  // The service finished the rotation (or another one): adopt the new key when it is this record's.
  EngineResult<After> target_revoked_at_service(std::optional<RootKey> staged) const {
    const std::uint32_t requested = *record_.request_epoch;
    if (status_.key_epoch != requested) return cleared(After::Current);
    if (staged) {
      if (auto registered = register_with(*staged, status_.key_epoch); !registered) {
        return cleared_with(registered.error());
      }
      auto promoted = promote_staged_root_key(context_.credentials, context_.account_scope, std::move(*staged));
      if (!promoted) return promoted.error();
    } else {
      auto current = load_root_key(context_.credentials, context_.account_scope);
      if (!current) return current.error();
      bool adopted = false;
      if (*current) {
        auto matches = key_has_commitment(**current, requested, record_.key_commitment);
        if (!matches) return matches.error();
        adopted = *matches;
      }
      if (!adopted) return cleared_with(SyncEngineError(Kind::RecoveryRequired));
    }
    if (auto marked = mark_recovery_code_unsaved(); !marked) return marked.error();
    if (auto discarded = discard(Acknowledgement::Keep); !discarded) return discarded.error();
    return After::Refetch;
  }

  // Once the service takes the revocation, its realm is at the new epoch and a device still registered at the
  // old one may read nothing: the registration at the new epoch comes before the session pulls under the old
  // key, as on a rotation found under way.
  EngineResult<After> send_revocation_again() const {
    const DeviceRevocationRequest request{1, context_.device_id, *record_.request_epoch, record_.key_commitment};
    auto revoked = revoke_device_with_retry(context_.client, record_.target, request);
    if (revoked) {
      if (auto registered = register_for_rotation(); !registered) return registered.error();
      return After::Refetch;
    }
    const bool definitive = revoked.error().definitive;
    SyncEngineError failure(std::move(revoked).error().error);
    if (definitive) return cleared_with(std::move(failure));
    return failure;
  }

  EngineResult<After> incomplete_record() const {
    if (!status_.rotation_owned_by_device) {
      if (status_.rotation_pending) return cleared(After::Current);
      auto revoked = target_revoked();
      if (!revoked) return revoked.error();
      if (!*revoked) return cleared(After::Current);
    }
    return complete_record_from_service();
  }

  // The rotation reached the service (it is owned here, or its target is revoked) but the record lost its epoch
  // or commitment: take the service's epoch and the commitment of the key this device holds for it.
  EngineResult<After> complete_record_from_service() const {
    if (status_.key_epoch < kFirstRotationEpoch) return cleared_with(SyncEngineError(Kind::RecoveryRequired));
    auto staged = read_staged_root_key(context_.credentials, context_.account_scope);
    if (!staged) return staged.error();
    const bool from_staged = staged->has_value();
    std::optional<RootKey> key = std::move(*staged);
    if (!key) {
      auto current = load_root_key(context_.credentials, context_.account_scope);
      if (!current) return current.error();
      key = std::move(*current);
    }
    if (!key) return SyncEngineError(Kind::RecoveryRequired);
    auto commitment = key->commitment(status_.key_epoch);
    if (!commitment) return SyncEngineError(Kind::KeyStore);
    if (auto registered = register_with(*key, status_.key_epoch); !registered) return cleared_with(registered.error());
    const db::SyncStateEntry completed[] = {
        {std::string(state_key::kRotationRequestEpoch), std::to_string(status_.key_epoch)},
        {std::string(state_key::kRotationKeyCommitment), std::move(*commitment)},
        {std::string(state_key::kRecoveryCodeAckPending), "true"},
    };
    if (auto written = write_states(db(), context_.account_scope, completed); !written) return written.error();
    if (from_staged) {
      auto promoted = promote_staged_root_key(context_.credentials, context_.account_scope, std::move(*key));
      if (!promoted) return promoted.error();
    }
    if (!status_.rotation_pending) {
      if (auto discarded = discard(Acknowledgement::Keep); !discarded) return discarded.error();
    }
    return After::Current;
  }

  const SyncContext& context_;
  const SyncStatusResponse& status_;
  RotationRecord record_;
};

}  // namespace

EngineResult<StatusAfterReconciliation> reconcile_rotation(const SyncContext& context,
                                                           const SyncStatusResponse& status) {
  auto record = read_rotation_record(*context.db, context.account_scope);
  if (!record) return record.error();
  return Reconciliation(context, status, std::move(*record)).run();
}

}  // namespace orlix::sync::engine
