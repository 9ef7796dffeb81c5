#include "sync/engine/encrypted_sync_switch.h"

#include <vector>

#include "orlix/db/connection_pool.h"
#include "sync/domain/fitness_derivations.h"
#include "sync/engine/device_registration.h"
#include "sync/engine/key_rotation.h"
#include "sync/engine/recovery_registration_error.h"
#include "sync/engine/root_keys.h"

namespace orlix::sync::engine {
namespace {

using Kind = SyncEngineError::Kind;

EngineResult<SyncStateFlags> usable_flags(db::ConnectionPool& db, std::string_view account_scope) {
  auto flags = load_sync_flags(db, account_scope);
  if (!flags) return flags.error();
  if (auto usable = check_sync_flags(*flags); !usable) return usable.error();
  return *flags;
}

EngineResult<void> rebuild_fitness_if_dirty(const SyncContext& context) {
  auto conn = context.db->acquire();
  if (!conn) return database_error();
  auto rebuilt =
      domain::rebuild_fitness_derivations_if_dirty(**conn, context.account_scope, context.local_user_id, *context.clock);
  if (!rebuilt) return database_error();
  return {};
}

// The signed status; a device the service does not know asks unsigned instead.
EngineResult<SyncStatusResponse> status_for_enable(const SyncContext& context) {
  auto status = fetch_signed_status(context);
  if (status) return status;
  if (status.error().is_remote(SyncApiError::Kind::DeviceNotRegistered)) return fetch_unsigned_status(context);
  if (status.error().is_remote(SyncApiError::Kind::RecoveryRequired)) return SyncEngineError(Kind::RecoveryRequired);
  return status.error();
}

EngineResult<void> refuse_by_standing(const SyncStatusResponse& status) {
  if (!status.available) return remote_error(SyncApiError::Kind::TemporarilyUnavailable);
  if (status.device_revoked) return remote_error(SyncApiError::Kind::DeviceRevoked);
  if (status.rotation_pending && !status.rotation_owned_by_device) return SyncEngineError(Kind::RotationNotReady);
  if (status.device_requires_recovery && !status.rotation_owned_by_device) {
    return SyncEngineError(Kind::RecoveryRequired);
  }
  return {};
}

// The key to register with: the keyring's, or (without a realm) a new one, stored before it is used. Sets
// `show_code` when the key is new. The staged key of a rotation this device owns stays staged: the session
// adopts it only after it has pulled what the old key still opens.
EngineResult<RootKey> choose_key(const SyncContext& context, const SyncStatusResponse& status, bool& show_code) {
  auto key = resolve_session_root_key(*context.db, context.credentials, context.account_scope, status,
                                      StagedKeyUse::LeaveStaged);
  if (!key) return key.error();
  if (*key) return std::move(**key);
  if (status.realm_exists) {
    // The realm's key can only come back through its recovery code; a code not yet saved is lost with it.
    if (show_code) {
      auto cleared = write_state(*context.db, context.account_scope, state_key::kRecoveryCodeAckPending, "false");
      if (!cleared) return cleared.error();
    }
    return SyncEngineError(Kind::RecoveryRequired);
  }
  auto pending = write_state(*context.db, context.account_scope, state_key::kRecoveryCodeAckPending, "true");
  if (!pending) return pending.error();
  show_code = true;
  return store_root_key(context.credentials, context.account_scope, RootKey::generate());
}

// After a refusal of a key created by an enable as another realm's: the next enable starts from an empty
// keyring. Both clean-ups are best effort; the refusal is what the user hears.
void forget_rejected_key(const SyncContext& context) {
  (void)delete_root_keys(context.credentials, context.account_scope);
  const std::vector<db::SyncStateEntry> entries{{std::string(state_key::kRecoveryCodeAckPending), "false"},
                                                {std::string(state_key::kKeyConfigured), "false"}};
  (void)write_states(*context.db, context.account_scope, entries);
}

}  // namespace

EngineResult<std::optional<std::string>> enable_encrypted_sync(SyncContext& context, const SessionCheck& check) {
  auto flags = usable_flags(*context.db, context.account_scope);
  if (!flags) return flags.error();
  if (auto rebuilt = rebuild_fitness_if_dirty(context); !rebuilt) return rebuilt.error();
  if (flags->device_recovery_pending || flags->recovery_phase == RecoveryPhase::Registering) {
    return SyncEngineError(Kind::RecoveryRequired);
  }
  bool show_code = flags->acknowledgement_pending;

  auto status = status_for_enable(context);
  if (!status) return status.error();
  if (auto current = check(); !current) return current.error();
  if (auto refused = refuse_by_standing(*status); !refused) return refused.error();

  auto key = choose_key(context, *status, show_code);
  if (!key) return key.error();
  std::optional<RecoveryCodeText> code;
  if (show_code) code.emplace(key->recovery_code());
  auto epoch = registration_key_epoch(*status);
  if (!epoch) return epoch.error();

  auto registered = register_device(context.client, *key, *epoch);
  if (!registered) {
    SyncEngineError mapped = map_recovery_registration_error(std::move(registered).error());
    if (show_code && mapped.kind() == Kind::RecoveryCodeMismatch) forget_rejected_key(context);
    return mapped;
  }
  const std::vector<db::SyncStateEntry> on{{std::string(state_key::kKeyConfigured), "true"},
                                           {std::string(state_key::kEnabled), "true"}};
  if (auto written = write_states(*context.db, context.account_scope, on); !written) return written.error();
  if (auto current = check(); !current) return current.error();
  if (!code) return std::optional<std::string>();
  return std::optional<std::string>(code->release());
}

EngineResult<void> disable_encrypted_sync(db::ConnectionPool& db, platform::CredentialStore* credentials,
                                          std::string_view account_scope, KeyRemoval removal) {
  auto flags = usable_flags(db, account_scope);
  if (!flags) return flags.error();
  const bool remove = removal == KeyRemoval::RemoveFromDevice;
  if (remove) {
    auto target = read_state(db, account_scope, state_key::kRotationTarget);
    if (!target) return target.error();
    if (*target && !(*target)->empty()) return SyncEngineError(Kind::RotationNotReady);
  }
  if (auto off = write_state(db, account_scope, state_key::kEnabled, "false"); !off) return off.error();
  if (!remove) return {};

  if (auto discarded = discard_staged_rotation(db, credentials, account_scope, Acknowledgement::Reset); !discarded) {
    return discarded.error();
  }
  if (auto deleted = delete_root_keys(credentials, account_scope); !deleted) return deleted.error();
  // A device that was joining keeps joining: it has to register again once its key is back.
  const bool joining = flags->recovery_phase != RecoveryPhase::None;
  const std::vector<db::SyncStateEntry> entries{{std::string(state_key::kKeyConfigured), "false"},
                                                {std::string(state_key::kRecoveryCodeAckPending), "false"},
                                                {std::string(state_key::kRecoveryPhase), joining ? "registering" : ""}};
  return write_states(db, account_scope, entries);
}

}  // namespace orlix::sync::engine
